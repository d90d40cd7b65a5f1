# A throwaway PostgreSQL server for the database tests, two ways:
# - sourced (scripts/test.sh, or by hand): postgres_start exports QUARVO_TEST_POSTGRES_URL;
#   postgres_stop removes the server and its files;
# - run by CTest around a plain `ctest` (tests/CMakeLists.txt):
#   `bash scripts/postgres.sh start RECORD` starts one and writes its address and folder into
#   RECORD, where the tests read the address; `bash scripts/postgres.sh stop RECORD` removes it.
#   Without PostgreSQL's server programs, start writes why into RECORD and exits 77 (skipped),
#   and the tests skip their PostgreSQL cases.

# The newest installed server's programs, or nothing.
postgres_programs() {
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
    if [ -n "$bin" ] && [ -x "$bin/initdb" ]; then
        echo "$bin"
    fi
}

# Runs a server program as the postgres user when root, which the server refuses to be, from a
# folder that user may enter (env -C).
postgres_as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- env -C / "$@"
    else
        env -C / "$@"
    fi
}

postgres_start() {
    local bin port tries
    bin=$(postgres_programs)
    if [ -z "$bin" ]; then
        echo "!! PostgreSQL server programs not found: the database tests cannot run on PostgreSQL" >&2
        return 1
    fi
    POSTGRES_DIR=$(mktemp -d /tmp/quarvo-pg.XXXXXX)
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres "$POSTGRES_DIR"
    fi
    POSTGRES_CTL=(postgres_as_server "$bin/pg_ctl" -D "$POSTGRES_DIR/data")
    if ! postgres_as_server "$bin/initdb" -D "$POSTGRES_DIR/data" -A trust -U quarvo \
        >"$POSTGRES_DIR/initdb.log" 2>&1; then
        echo "!! initdb of the throwaway PostgreSQL server failed; its log follows" >&2
        cat "$POSTGRES_DIR/initdb.log" >&2
        return 1
    fi
    # A port the kernel hands out as free now: a fixed range would meet the ephemeral ports of the
    # machine's other connections. Another program may take it before the server does: a few
    # tries, each on another.
    for tries in 1 2 3 4 5; do
        port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        if "${POSTGRES_CTL[@]}" -l "$POSTGRES_DIR/log" -w -t 60 \
            -o "-k $POSTGRES_DIR -c listen_addresses=127.0.0.1 -p $port -c fsync=off" \
            start >/dev/null; then
            if ! psql -q -h 127.0.0.1 -p "$port" -U quarvo -d postgres \
                -c 'CREATE DATABASE quarvo_test' >/dev/null; then
                echo "!! The throwaway PostgreSQL server did not make the tests' database" >&2
                return 1
            fi
            export QUARVO_TEST_POSTGRES_URL="postgresql://quarvo@127.0.0.1:$port/quarvo_test"
            echo "PostgreSQL for the tests: $QUARVO_TEST_POSTGRES_URL"
            return 0
        fi
    done
    echo "!! The throwaway PostgreSQL server did not start; its log follows" >&2
    cat "$POSTGRES_DIR/log" >&2 2>/dev/null || true
    return 1
}

postgres_stop() {
    if [ -n "${POSTGRES_DIR:-}" ]; then
        "${POSTGRES_CTL[@]}" -m fast stop >/dev/null 2>&1 || true
        rm -rf "$POSTGRES_DIR"
        POSTGRES_DIR=
    fi
}

# The server that RECORD names, if any (one left by an interrupted run included).
postgres_stop_recorded() {
    local record=$1 bin
    [ -f "$record" ] || return 0
    POSTGRES_DIR=$(sed -n 's/^folder=//p' "$record")
    bin=$(postgres_programs)
    if [ -n "$POSTGRES_DIR" ] && [ -n "$bin" ]; then
        POSTGRES_CTL=(postgres_as_server "$bin/pg_ctl" -D "$POSTGRES_DIR/data")
        postgres_stop
    fi
    rm -f "$record"
}

postgres_command() {
    local record=${2:-}
    if [ $# -ne 2 ] || [ -z "$record" ]; then
        echo "usage: bash scripts/postgres.sh start|stop RECORD" >&2
        return 2
    fi
    case "$1" in
    start)
        if [ -n "${QUARVO_TEST_POSTGRES_URL:-}" ]; then
            echo "The tests use the server of QUARVO_TEST_POSTGRES_URL: $QUARVO_TEST_POSTGRES_URL"
            return 0
        fi
        postgres_stop_recorded "$record"
        if [ "${QUARVO_SKIP_POSTGRES:-}" = 1 ]; then
            echo "QUARVO_SKIP_POSTGRES=1: the PostgreSQL cases are left out"
            return 77
        fi
        if [ -z "$(postgres_programs)" ]; then
            echo "skip=PostgreSQL's server programs are not installed" >"$record"
            echo "PostgreSQL's server programs are not installed: the PostgreSQL cases are skipped"
            return 77
        fi
        if ! postgres_start ||
            ! printf 'url=%s\nfolder=%s\n' "$QUARVO_TEST_POSTGRES_URL" "$POSTGRES_DIR" >"$record"; then
            postgres_stop
            return 1
        fi
        ;;
    stop)
        [ -n "${QUARVO_TEST_POSTGRES_URL:-}" ] || postgres_stop_recorded "$record"
        ;;
    *)
        echo "usage: bash scripts/postgres.sh start|stop RECORD" >&2
        return 2
        ;;
    esac
}

# Run rather than sourced.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    postgres_command "$@"
fi
