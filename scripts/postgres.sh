# Sourced by test.sh: a throwaway PostgreSQL server for the database tests.
# postgres_start exports QUARVO_TEST_POSTGRES_URL; postgres_stop removes the server and its files.

postgres_start() {
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
        echo "!! PostgreSQL server programs not found: the database tests cannot run on PostgreSQL" >&2
        return 1
    fi
    local runas=()
    if [ "$(id -u)" -eq 0 ]; then
        # The server refuses to run as root.
        runas=(runuser -u postgres --)
    fi
    POSTGRES_DIR=$(mktemp -d /tmp/quarvo-pg.XXXXXX)
    [ ${#runas[@]} -gt 0 ] && chown postgres "$POSTGRES_DIR"
    # A port the kernel hands out as free now: a fixed range would meet the ephemeral ports of
    # the machine's other connections.
    local port
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    # The server's programs start in a folder the postgres user may enter (env -C).
    POSTGRES_CTL=("${runas[@]}" env -C / "$bin/pg_ctl" -D "$POSTGRES_DIR/data")
    if ! "${runas[@]}" env -C / "$bin/initdb" -D "$POSTGRES_DIR/data" -A trust -U quarvo >"$POSTGRES_DIR/initdb.log" 2>&1 ||
       ! "${POSTGRES_CTL[@]}" -l "$POSTGRES_DIR/log" -w -t 60 \
           -o "-k $POSTGRES_DIR -c listen_addresses=127.0.0.1 -p $port -c fsync=off" start >/dev/null; then
        echo "!! The throwaway PostgreSQL server did not start; its log follows" >&2
        cat "$POSTGRES_DIR/initdb.log" "$POSTGRES_DIR/log" >&2 2>/dev/null || true
        return 1
    fi
    psql -q -h 127.0.0.1 -p "$port" -U quarvo -d postgres -c 'CREATE DATABASE quarvo_test' >/dev/null
    export QUARVO_TEST_POSTGRES_URL="postgresql://quarvo@127.0.0.1:$port/quarvo_test"
    echo "PostgreSQL for the tests: $QUARVO_TEST_POSTGRES_URL"
}

postgres_stop() {
    if [ -n "${POSTGRES_DIR:-}" ]; then
        "${POSTGRES_CTL[@]}" -m fast stop >/dev/null 2>&1 || true
        rm -rf "$POSTGRES_DIR"
        POSTGRES_DIR=
    fi
}
