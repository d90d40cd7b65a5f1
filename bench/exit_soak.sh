#!/usr/bin/env bash
# `quarvo compare` and `quarvo report` as whole processes, over and over, several at once, each
# from its start to its exit: every run must end within a few seconds, its JSON whole on standard
# output. A process that spins in its exit (a cleanup of Qt's SQL module run again and again)
# shows here as a run that does not end; one that took longer than --slow seconds counts as slow,
# and one still running after --kill seconds is killed and counted as hung.
#
#     bash bench/exit_soak.sh                         # 50,000 of each, 8 at once, SQLite
#     bash bench/exit_soak.sh --runs 2000 --jobs 4    # a shorter run
#     bash bench/exit_soak.sh --database postgresql://quarvo@127.0.0.1:55432/soak
#
# QUARVO_BUILD_DIR chooses the build folder (default build, the default preset's optimised
# build); QUARVO_BINARY another quarvo to soak, such as an earlier version's.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=50000
jobs=8
records=2000
slow=5
kill_after=60
database=
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --records) records=$2; shift 2 ;;
        --slow) slow=$2; shift 2 ;;
        --kill) kill_after=$2; shift 2 ;;
        --database) database=$2; shift 2 ;;
        *) echo "!! unknown argument: $1" >&2; exit 2 ;;
    esac
done

build="${QUARVO_BUILD_DIR:-build}"
quarvo="${QUARVO_BINARY:-$build/quarvo}"
sign="$build/quarvo-sign"
for program in "$quarvo" "$sign"; do
    [ -x "$program" ] || { echo "!! $program is missing: build first (cmake --build --preset default)" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d "${SOAK_DIR:-/var/tmp}/quarvo-exit-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
where=(--data-dir "$work/data")
[ -n "$database" ] && where+=(--database "$database")

# Two surveys at one site, before and after.
for n in 1 2; do
    "$sign" --seed "$n" --records "$records" --date "06/0${n}/01" --out "$work/dump$n.log"
    "$quarvo" import "$work/dump$n.log" --location "Soak Street" --direction North \
        --zone School "${where[@]}" >/dev/null 2>"$work/import$n.err" ||
        { cat "$work/import$n.err" >&2; exit 2; }
done
before=060101-A
after=060201-A

# One worker: its share of the runs, compare and report in turn; a line a run: the command, its
# exit status, its seconds, and whether its JSON came out whole (ending in its closing brace).
worker() {
    local id=$1 count=$2 i kind start end status whole
    for ((i = 0; i < count; i++)); do
        for kind in compare report; do
            start=$EPOCHREALTIME
            status=0
            if [ "$kind" = compare ]; then
                timeout -s KILL "$kill_after" "$quarvo" compare "$before" "$after" "${where[@]}" \
                    >"$work/out$id" 2>"$work/err$id" || status=$?
            else
                timeout -s KILL "$kill_after" "$quarvo" report "$before" "${where[@]}" \
                    >"$work/out$id" 2>"$work/err$id" || status=$?
            fi
            end=$EPOCHREALTIME
            whole=no
            [ "$(tail -c 2 "$work/out$id")" = "}" ] && whole=yes
            echo "$kind $status $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') $whole"
            [ "$status" -eq 0 ] || sed "s/^/$kind: /" "$work/err$id" >>"$work/failures"
        done
    done >"$work/log$id"
}

echo "$runs compares and $runs reports, $jobs at once, $records records a survey: $quarvo"
began=$SECONDS
for ((w = 0; w < jobs; w++)); do
    share=$((runs / jobs + (w < runs % jobs ? 1 : 0)))
    worker "$w" "$share" &
done
wait
echo "in $((SECONDS - began)) s"

cat "$work"/log* | awk -v slow="$slow" -v killed=137 '
    {
        n[$1]++
        if ($2 != 0) failed[$1]++
        if ($2 == killed) hung[$1]++
        if ($3 > slow) slower[$1]++
        if ($4 != "yes") broken[$1]++
        if ($3 > worst[$1]) worst[$1] = $3
        sum[$1] += $3
    }
    END {
        bad = 0
        for (k in n) {
            printf "quarvo %-8s runs %d, failed %d, hung %d, over %d s %d, JSON not whole %d; mean %.3f s, slowest %.3f s\n",
                k, n[k], failed[k], hung[k], slow, slower[k], broken[k], sum[k] / n[k], worst[k]
            bad += failed[k] + slower[k] + broken[k]
        }
        exit bad > 0
    }' || {
    [ -f "$work/failures" ] && sort "$work/failures" | uniq -c | sort -rn | head -n 20 >&2
    exit 1
}
