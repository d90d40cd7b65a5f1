# Compiled objects kept between builds by ccache, where it is installed, so that a build in a
# fresh clone compiles only what differs from a build made before. Paths inside the tree are
# hashed relative to it (base_dir) and the build folder is not hashed (hash_dir), so that two
# clones in different folders share their objects; ccache gives an object only for the same
# preprocessed source, compiler and flags.
option(QUARVO_COMPILER_CACHE "Compile through ccache when it is installed" ON)
if(QUARVO_COMPILER_CACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT MSVC)
    find_program(QUARVO_CCACHE ccache)
    if(QUARVO_CCACHE)
        set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
            CCACHE_NOHASHDIR=true ${QUARVO_CCACHE})
        # ccache fails every compile where it cannot keep its cache (a home folder that cannot
        # be written): then the build goes without it.
        set(probe ${PROJECT_BINARY_DIR}/CMakeFiles/ccache-probe)
        file(WRITE ${probe}.cpp "int main() { return 0; }\n")
        execute_process(
            COMMAND ${launcher} ${CMAKE_CXX_COMPILER} -c ${probe}.cpp -o ${probe}.o
            RESULT_VARIABLE probe_failed OUTPUT_QUIET ERROR_VARIABLE probe_said)
        if(probe_failed)
            message(STATUS "Compiling without ccache, which cannot work here: ${probe_said}")
        else()
            set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
        endif()
    endif()
endif()
