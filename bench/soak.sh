#!/usr/bin/env bash
# A day at the office on both engines: quarvo_bench_soak (bench/soak.cpp) against a PostgreSQL
# server of its own, then against an SQLite file, each on this machine's disk. The server keeps
# PostgreSQL's durable settings (fsync, synchronous commit), as an office's server does, where
# the test command's throwaway server does without them. Its arguments go to each run:
#
#     bash bench/soak.sh                  # ten minutes each
#     bash bench/soak.sh --minutes 1      # a shorter run
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
cmake --preset default >/dev/null
cmake --build --preset default --target quarvo quarvo_bench_soak >/dev/null

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
runas=()
[ "$(id -u)" -eq 0 ] && runas=(runuser -u postgres --)
# A folder on the disk: /var/tmp, which no tmpfs holds.
scratch=$(mktemp -d "${SOAK_DIR:-/var/tmp}/quarvo-soak.XXXXXX")
[ ${#runas[@]} -gt 0 ] && chown postgres "$scratch"
ctl=("${runas[@]}" env -C / "$bin/pg_ctl" -D "$scratch/server")
stop() {
    "${ctl[@]}" -m fast stop >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap stop EXIT
port=$((56000 + RANDOM % 1000))
"${runas[@]}" env -C / "$bin/initdb" -D "$scratch/server" -A trust -U quarvo >/dev/null
"${ctl[@]}" -l "$scratch/server.log" -w -t 60 \
    -o "-k $scratch -c listen_addresses=127.0.0.1 -p $port -c max_connections=100" start >/dev/null
psql -q -h 127.0.0.1 -p "$port" -U quarvo -d postgres -c 'CREATE DATABASE soak'

./build/bench/quarvo_bench_soak "$@" --data-dir "$scratch/postgresql" \
    --database "postgresql://quarvo@127.0.0.1:$port/soak"
mkdir -p "$scratch/sqlite"
./build/bench/quarvo_bench_soak "$@" --data-dir "$scratch/sqlite"
