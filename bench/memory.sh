#!/usr/bin/env bash
# Peak memory of `quarvo inspect` and `quarvo import` against the size of the dump they read.
# Dumps of the given sizes in megabytes (1, 10, 80 and the limit unless told; "limit" is the
# largest dump a sign sends, 82,944,000 bytes) are made by quarvo-sign; each command runs under
# /usr/bin/time -v, and its peak resident set is set beside the file's size, in all and above the
# same command's peak on the small fixture dump (the program and its libraries). Fails when a peak
# above that is more than three times the file; the import is allowed its page cache's least
# 2 MiB besides, which the fixture does not fill and which alone is twice a 1 MB dump.
#   bench/memory.sh [MB|limit...]    QUARVO_BUILD_DIR chooses the build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${QUARVO_BUILD_DIR:-build}"
quarvo="$build/quarvo"
sign="$build/quarvo-sign"
for program in "$quarvo" "$sign" /usr/bin/time; do
    [ -x "$program" ] || { echo "!! $program is missing: build first (cmake --build --preset default)" >&2; exit 2; }
done
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 80 limit)
largest=82944000

work=$(mktemp -d /tmp/quarvo-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Peak resident set in kilobytes of one run; the command's own output is dropped.
peak_kb() {
    /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
        echo "!! failed: $*" >&2
        cat "$work/err" >&2
        exit 2
    }
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time"
}

run_inspect() { peak_kb "$quarvo" inspect "$1"; }
run_import() {
    rm -rf "$work/data"
    peak_kb "$quarvo" import "$1" --location "Bench Street" --direction North --zone School \
        --data-dir "$work/data"
}

fixture=tests/fixtures/survey_small.log
base_inspect=$(run_inspect "$fixture")
base_import=$(run_import "$fixture")
printf 'Baseline on %s: inspect %d kB, import %d kB\n\n' "$fixture" "$base_inspect" "$base_import"
printf '%-8s %12s %12s %8s %14s\n' command "file (MB)" "peak (MB)" "x file" "x file above"

status=0
for size in "${sizes[@]}"; do
    dump="$work/dump-$size.log"
    if [ "$size" = limit ]; then
        target=$largest
    else
        target=$(awk -v mb="$size" 'BEGIN { printf "%d", mb * 1000000 }')
    fi
    # A first guess of the records, then one correction from the size it gave; the limit is a
    # ceiling, so a dump past it loses records until it fits.
    records=$((target / 14))
    "$sign" --records "$records" --out "$dump"
    records=$((records * target / $(stat -c %s "$dump")))
    "$sign" --records "$records" --out "$dump"
    while [ "$(stat -c %s "$dump")" -gt "$largest" ]; do
        records=$((records - ($(stat -c %s "$dump") - largest) / 12 - 1))
        "$sign" --records "$records" --out "$dump"
    done
    bytes=$(stat -c %s "$dump")
    for command in inspect import; do
        base=$base_inspect
        [ "$command" = import ] && base=$base_import
        peak=$(run_"$command" "$dump")
        awk -v c="$command" -v b="$bytes" -v p="$peak" -v base="$base" 'BEGIN {
            printf "%-8s %12.1f %12.1f %8.2f %14.2f\n", c, b / 1e6, p * 1024 / 1e6,
                p * 1024 / b, (p - base) * 1024 / b }'
        allowed=$((3 * bytes))
        [ "$command" = import ] && allowed=$((allowed + 2 * 1024 * 1024))
        if [ $(((peak - base) * 1024)) -gt "$allowed" ]; then status=1; fi
    done
done
[ $status -eq 0 ] || echo "!! a peak above the baseline exceeds three times its file (and the import's least page cache)" >&2
exit $status
