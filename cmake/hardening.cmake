# The hardening that Debian builds its packages with, for every program of the project: the C
# library's checked variants of its string and memory calls (which need the optimiser, so only in
# the optimised configurations), and relocations made read-only after they are all resolved at
# start (ELF systems). Position-independent executables are the compiler's default on Debian.
if(UNIX AND NOT APPLE)
    # -U first: a compiler that defines its own level would otherwise warn of a redefinition.
    add_compile_options(
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
