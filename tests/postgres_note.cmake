# Read by CTest before the tests run: where the PostgreSQL cases will be skipped, it says so once,
# with how to run them (tests/CMakeLists.txt).
if(NOT "$ENV{QUARVO_TEST_POSTGRES_URL}" STREQUAL "" OR "$ENV{QUARVO_SKIP_POSTGRES}" STREQUAL "1")
    return()
endif()
file(GLOB quarvo_initdb /usr/lib/postgresql/*/bin/initdb)
if(NOT quarvo_initdb)
    message("PostgreSQL's server programs are not installed, so the PostgreSQL cases are skipped: "
            "install them (apt-get install postgresql) or set QUARVO_TEST_POSTGRES_URL to a "
            "server's postgresql:// address to run them.")
endif()
