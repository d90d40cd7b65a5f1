# The manual pages, made at build time from a template and the program's own --help, so that a
# new option or command reaches its page without anyone editing it. tests/app checks the pages
# against the help.
set(QUARVO_MANUAL_DIR ${PROJECT_BINARY_DIR}/man)

function(quarvo_manual_page program)
    set(page ${QUARVO_MANUAL_DIR}/${program}.1)
    set(template ${PROJECT_SOURCE_DIR}/packaging/man/${program}.1.in)
    set(generator ${PROJECT_SOURCE_DIR}/packaging/man/make-manpage.sh)
    add_custom_command(
        OUTPUT ${page} ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARVO_MANUAL_DIR}
        COMMAND bash ${generator} ${template} ${PROJECT_VERSION} $<TARGET_FILE:${program}> ${page}
        # -n: no name or time stamp in the archive, so a rebuild gives the same bytes.
        COMMAND gzip -9 -n -k -f ${page}
        DEPENDS ${program} ${template} ${generator}
        COMMENT "Manual page ${program}(1) from ${program} --help"
        VERBATIM)
    add_custom_target(${program}_manual ALL DEPENDS ${page} ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

quarvo_manual_page(quarvo-sign)
if(TARGET quarvo)
    quarvo_manual_page(quarvo)
endif()
