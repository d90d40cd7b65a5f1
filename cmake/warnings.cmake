# The warnings of every target of the project, for each compiler it is built with; linked PRIVATE
# by every library, program, test and benchmark. QUARVO_WARNINGS_AS_ERRORS (the ci preset) makes
# any warning fail the build.
option(QUARVO_WARNINGS_AS_ERRORS "Treat every compiler warning as an error" OFF)

add_library(quarvo_warnings INTERFACE)
if(MSVC)
    # /W4 and the standard's rules; C4251 (DLL interface of members) is Qt's concern, not ours.
    target_compile_options(quarvo_warnings INTERFACE /W4 /permissive- /wd4251
        $<$<BOOL:${QUARVO_WARNINGS_AS_ERRORS}>:/WX>)
else()
    # -Wconversion and -Wsign-conversion: a number that changes on its way into a narrower or
    # unsigned type (a count, an index, a speed) is a cast written out, never a silent one.
    target_compile_options(quarvo_warnings INTERFACE -Wall -Wextra -Wshadow -Wpedantic
        -Wold-style-cast -Wconversion -Wsign-conversion
        $<$<BOOL:${QUARVO_WARNINGS_AS_ERRORS}>:-Werror>)
endif()
