# The packages of what cmake/install.cmake installs, made by `cpack` in the build folder: a Debian
# package on Linux, an NSIS installer with a Start menu entry on Windows.
set(CPACK_PACKAGE_NAME quarvo)
set(CPACK_PACKAGE_VENDOR quarvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Download radar speed sign surveys into a survey database")
# One paragraph, in lines short enough for a package description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "quarvo receives the survey that a trailer-mounted radar speed sign sends over\n"
    "its serial cable, reads its header, lets the operator complete it and stores\n"
    "the survey in a database (SQLite, or a shared PostgreSQL server): a header row,\n"
    "one row per vehicle and a row of speed statistics. It reports stored surveys\n"
    "as PDF, CSV and spreadsheet workbooks, and its headless commands inspect,\n"
    "import and report surveys from scripts. quarvo-sign makes up survey dumps for\n"
    "trying it without a sign.")
# A placeholder until the project has an address of its own: .invalid never delivers.
set(CPACK_PACKAGE_CONTACT "quarvo maintainers <maintainers@quarvo.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quarvo)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# The Start menu entry: bin/quarvo.exe under the name quarvo.
set(CPACK_PACKAGE_EXECUTABLES quarvo quarvo)

# The Windows installer; `cpack -G NSIS` also makes one elsewhere where makensis is installed,
# which checks these settings though the files in it are not Windows programs.
set(CPACK_NSIS_PACKAGE_NAME quarvo)
set(CPACK_NSIS_DISPLAY_NAME "quarvo ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/quarvo.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/packaging/windows/quarvo.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\quarvo.exe")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
# The headless commands are typed in a terminal, so the installer offers to put bin on PATH.
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)

if(WIN32)
    set(CPACK_GENERATOR NSIS)
    if(TARGET quarvo)
        # The program's own icon in Explorer and the taskbar.
        target_sources(quarvo PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows/quarvo.rc)
    endif()
else()
    set(CPACK_GENERATOR DEB)
    # The package's version is the program's and the revision of the changelog's latest entry
    # (1.2.1-1): a new package of the same program is a new entry there, and a new version of the
    # program stops the configuration until its entry is written.
    file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog changelog_top LIMIT_COUNT 1)
    string(REGEX MATCH "^quarvo \\(([^)]*)\\)" changelog_entry "${changelog_top}")
    set(changelog_version "${CMAKE_MATCH_1}")
    string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
    if(NOT changelog_version MATCHES "^${version_pattern}-([0-9]+)$")
        message(FATAL_ERROR "The latest entry of packaging/debian/changelog is for "
                "\"${changelog_version}\"; quarvo ${PROJECT_VERSION} needs an entry of its own "
                "first, such as quarvo (${PROJECT_VERSION}-1).")
    endif()
    set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quarvo_VERSION-REVISION_ARCH.deb
    set(CPACK_DEBIAN_PACKAGE_SECTION science)
    # The libraries the programs link come from dpkg-shlibdeps; what Qt loads at run time does not
    # show there: the SQL driver of the embedded database, and the font the window is drawn with.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-dejavu-core, adduser")
    # The user of quarvo-web.service and the folder of its settings; the service is not enabled.
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
        "${PROJECT_SOURCE_DIR}/packaging/debian/postinst;${PROJECT_SOURCE_DIR}/packaging/debian/postrm")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
