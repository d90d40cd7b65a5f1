# Compiled objects kept between builds by ccache, where it is installed, so that a build in a
# fresh clone compiles only what differs from a build made before. Paths inside the tree are
# hashed relative to it (base_dir) and the build folder is not hashed (hash_dir), so that two
# clones in different folders share their objects; ccache gives an object only for the same
# preprocessed source, compiler and flags.
option(QUARVO_COMPILER_CACHE "Compile through ccache when it is installed" ON)
if(QUARVO_COMPILER_CACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(QUARVO_CCACHE ccache)
    if(QUARVO_CCACHE)
        set(CMAKE_CXX_COMPILER_LAUNCHER
            ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true
            ${QUARVO_CCACHE})
    endif()
endif()
