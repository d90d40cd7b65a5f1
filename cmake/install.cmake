# What `cmake --install` and the packages put where: the two programs and, on Linux, the menu
# entry, its icon at the hicolor sizes, the AppStream metainfo, the manual pages and the roles
# script of a PostgreSQL server. The static
# libraries, tests and benchmarks stay in the build folder.
include(GNUInstallDirs)

# The AppStream id: reverse-DNS, as software centres want it; the desktop file keeps the
# program's name.
set(QUARVO_APPSTREAM_ID io.github.quarvo.quarvo)
# The day the version in project() was released; the metainfo lists it with the version.
set(QUARVO_RELEASE_DATE 2026-12-22)

set(programs quarvo-sign)
if(TARGET quarvo)
    list(APPEND programs quarvo)
endif()
# Nothing of ours is a shared library, so the programs need no search path of their own (Qt's
# project setup would give them $ORIGIN/../lib).
set_target_properties(${programs} PROPERTIES INSTALL_RPATH "")
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX AND NOT APPLE)
    set(packaging ${PROJECT_SOURCE_DIR}/packaging)
    install(FILES ${packaging}/quarvo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 16 22 24 32 48 64 128 256)
        install(FILES ${packaging}/icons/quarvo-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME quarvo.png)
    endforeach()
    install(FILES ${packaging}/icons/quarvo.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    # For the administrator of an office's PostgreSQL server, who may have no clone at hand.
    install(FILES ${packaging}/postgresql-roles.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvo)
    # The web view as a service, installed and not enabled, and the example of its settings,
    # which the administrator copies to /etc/quarvo/web.conf.
    install(FILES ${packaging}/quarvo-web.service DESTINATION lib/systemd/system)
    install(FILES ${packaging}/web.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvo
            RENAME web.conf.example)
    configure_file(${packaging}/quarvo.metainfo.xml.in
                   ${PROJECT_BINARY_DIR}/packaging/${QUARVO_APPSTREAM_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${QUARVO_APPSTREAM_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    if(NOT CMAKE_CROSSCOMPILING)
        include(${CMAKE_CURRENT_LIST_DIR}/manpages.cmake)
    endif()

    # What Debian's policy asks of every package's documentation folder: the copyright file and
    # the package's changelog, compressed as dpkg's own tools compress it (-n: the same bytes on
    # every build).
    set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
    add_custom_command(
        OUTPUT ${changelog}
        COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/debian/changelog
                ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
        COMMAND gzip -9 -n -f ${PROJECT_BINARY_DIR}/packaging/changelog.Debian
        DEPENDS ${packaging}/debian/changelog
        COMMENT "changelog.Debian.gz"
        VERBATIM)
    add_custom_target(quarvo_changelog ALL DEPENDS ${changelog})
    install(FILES ${packaging}/debian/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES ${packaging}/debian/quarvo.lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quarvo)

    # The compiler's version notes in .comment are of no use to anyone running the programs;
    # Debian's packages go without them. After install(TARGETS), which strips them for a package.
    if(CMAKE_OBJCOPY)
        foreach(program ${programs})
            install(CODE "
                execute_process(
                    COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
                    COMMAND_ERROR_IS_FATAL ANY)")
        endforeach()
    endif()
endif()

if(WIN32 AND TARGET quarvo)
    # Qt's DLLs and plugins (the platform, the SQL drivers, serial ports) and the compiler's runtime
    # go beside quarvo.exe, so that the installed folder, and the installer made of it, run on a
    # machine without Qt.
    find_program(QUARVO_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
                 REQUIRED)
    install(CODE "
        execute_process(
            COMMAND \"${QUARVO_WINDEPLOYQT}\" --no-translations --compiler-runtime
                    \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quarvo.exe\"
            COMMAND_ERROR_IS_FATAL ANY)")
endif()
