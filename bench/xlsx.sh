#!/usr/bin/env bash
# The workbook of a survey of a million vehicles: `quarvo report BATCH --xlsx` as a whole process,
# its time and peak memory, beside the same report printed as JSON (the same reads, no file) and
# written as the first edition's CSV files, and the tidy CSV files of `quarvo export`. The survey
# is made by quarvo-sign (a vehicle a second, about eleven days) and stored by quarvo import in a
# new data folder. Each command runs under /usr/bin/time -v, three times: the fastest time and the
# largest peak resident set are shown, with the size of what it wrote.
#   bench/xlsx.sh [RECORDS]        default 1000010; QUARVO_BUILD_DIR chooses the build folder
set -euo pipefail
cd "$(dirname "$0")/.."

build="${QUARVO_BUILD_DIR:-build}"
quarvo="$build/quarvo"
sign="$build/quarvo-sign"
for program in "$quarvo" "$sign" /usr/bin/time; do
    [ -x "$program" ] || { echo "!! $program is missing: build first (cmake --build --preset default)" >&2; exit 2; }
done
# The import keeps a few records fewer than quarvo-sign makes, so somewhat more are made.
records="${1:-1000010}"
runs=3

work=$(mktemp -d /tmp/quarvo-xlsx.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$sign" --records "$records" --mean-gap 1 --out "$work/survey.log"
stored=$("$quarvo" import "$work/survey.log" --location "Bench Street" --direction North \
    --zone School --data-dir "$work/data")
batch=060901-A

# "seconds peak_kB" of the fastest and the largest of the runs; the command's output is dropped.
measure() {
    local best="" peak=0 run seconds kb
    for ((run = 0; run < runs; run++)); do
        rm -f "$work"/out*
        /usr/bin/time -v -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
            echo "!! failed: $*" >&2
            cat "$work/err" >&2
            exit 2
        }
        seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
            for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time")
        kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds
        fi
        [ "$kb" -gt "$peak" ] && peak=$kb
    done
    echo "$best $peak"
}

printf 'Batch %s: %s; the fastest of %d runs, the largest peak.\n\n' "$batch" "$stored" "$runs"
printf '%-34s %10s %12s %12s %10s\n' command "time (s)" "peak (MB)" "written (MB)" "x JSON"
json_seconds=""
row() {
    local name="$1"
    shift
    read -r seconds peak < <(measure "$@")
    local bytes=0
    for file in "$work"/out*; do [ -e "$file" ] && bytes=$((bytes + $(stat -c %s "$file"))); done
    [ -z "$json_seconds" ] && json_seconds=$seconds
    awk -v n="$name" -v s="$seconds" -v p="$peak" -v b="$bytes" -v j="$json_seconds" 'BEGIN {
        printf "%-34s %10.2f %12.1f %12.1f %10.2f\n", n, s, p * 1024 / 1e6, b / 1e6, s / j }'
}

where=(--data-dir "$work/data")
row "report (JSON, no file)" "$quarvo" report "$batch" "${where[@]}"
row "report --xlsx" "$quarvo" report "$batch" --xlsx "$work/out.xlsx" "${where[@]}"
row "report --csv (records and figures)" "$quarvo" report "$batch" --csv "$work/out.csv" "${where[@]}"
row "export --vehicles" "$quarvo" export "$batch" --vehicles --csv "$work/out.csv" "${where[@]}"
row "export --intervals 15" "$quarvo" export "$batch" --intervals 15 --csv "$work/out.csv" \
    "${where[@]}"
