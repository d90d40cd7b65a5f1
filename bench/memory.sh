#!/usr/bin/env bash
# Peak memory of `quarvo inspect` and `quarvo import` against the size of the dump they read, and
# of the reads of large stored surveys.
#
# Dumps of the given sizes in megabytes (1, 10, 80 and the limit unless told; "limit" is the
# largest dump a sign sends, 82,944,000 bytes) are made by quarvo-sign; each command runs under
# /usr/bin/time -v, and its peak resident set is set beside the file's size, in all and above the
# same command's peak on the small fixture dump (the program and its libraries). Fails when a peak
# above that is more than three times the file; the import is allowed its page cache's least
# 2 MiB besides, which the fixture does not fill and which alone is twice a 1 MB dump. The import
# runs into SQLite, and into PostgreSQL where QUARVO_TEST_POSTGRES_URL names a server (a new
# database for each run, made and dropped beside it).
#
# Then two surveys of QUARVO_MEMORY_VEHICLES vehicles each (5,000,000 unless told; 0 for none)
# are stored on each engine, and the report, the comparison, the site's history (the first, which
# works out the figures it keeps, and the next), and the exports are run on them as JSON and CSV,
# each peak above the same command's on the fixture survey: fails when one is above 60 MB. The
# PDF and the workbook of the report are measured beside them, without a goal.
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

server="${QUARVO_TEST_POSTGRES_URL:-}"
# The server's address with another database in it.
database_url() { printf '%s\n' "${server%/*}/$1"; }
admin() {
    PGOPTIONS='-c client_min_messages=warning' psql -q -v ON_ERROR_STOP=1 \
        -d "$(database_url postgres)" -c "$1" >/dev/null
}
fresh_database() {
    admin "DROP DATABASE IF EXISTS $1"
    admin "CREATE DATABASE $1"
}
if [ -n "$server" ]; then
    trap 'rm -rf "$work"; for d in import reads_small reads_large; do
              admin "DROP DATABASE IF EXISTS quarvo_memory_$d" || true; done' EXIT
fi

run_inspect() { peak_kb "$quarvo" inspect "$1"; }
run_import() {
    rm -rf "$work/data"
    peak_kb "$quarvo" import "$1" --location "Bench Street" --direction North --zone School \
        --data-dir "$work/data"
}
run_import_postgres() {
    fresh_database quarvo_memory_import
    peak_kb "$quarvo" import "$1" --location "Bench Street" --direction North --zone School \
        --database "$(database_url quarvo_memory_import)" --data-dir "$work/data"
}

fixture=tests/fixtures/survey_small.log
base_inspect=$(run_inspect "$fixture")
base_import=$(run_import "$fixture")
commands=(inspect import)
if [ -n "$server" ]; then
    base_import_postgres=$(run_import_postgres "$fixture")
    commands+=(import_postgres)
    printf 'Baseline on %s: inspect %d kB, import %d kB, import on PostgreSQL %d kB\n\n' \
        "$fixture" "$base_inspect" "$base_import" "$base_import_postgres"
else
    printf 'Baseline on %s: inspect %d kB, import %d kB (no server: PostgreSQL left out)\n\n' \
        "$fixture" "$base_inspect" "$base_import"
fi
printf '%-16s %12s %12s %8s %14s\n' command "file (MB)" "peak (MB)" "x file" "x file above"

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
    for command in "${commands[@]}"; do
        base=$base_inspect
        [ "$command" = import ] && base=$base_import
        [ "$command" = import_postgres ] && base=$base_import_postgres
        peak=$(run_"$command" "$dump")
        awk -v c="$command" -v b="$bytes" -v p="$peak" -v base="$base" 'BEGIN {
            printf "%-16s %12.1f %12.1f %8.2f %14.2f\n", c, b / 1e6, p * 1024 / 1e6,
                p * 1024 / b, (p - base) * 1024 / b }'
        allowed=$((3 * bytes))
        [ "$command" = import ] && allowed=$((allowed + 2 * 1024 * 1024))
        [ "$command" = import_postgres ] && allowed=$((allowed + 2 * 1024 * 1024))
        if [ $(((peak - base) * 1024)) -gt "$allowed" ]; then status=1; fi
    done
done
[ $status -eq 0 ] || echo "!! a peak above the baseline exceeds three times its file (and the import's least page cache)" >&2

vehicles="${QUARVO_MEMORY_VEHICLES:-5000000}"
[ "$vehicles" -gt 0 ] || exit $status

# Two surveys a week apart at one site: the fixture's size, and the large one.
store_surveys() {  # RECORDS WHERE...
    local records=$1
    shift
    for day in 09 16; do
        "$sign" --records "$records" --mean-gap 1 --seed "1$day" --date "06/$day/01" \
            --out "$work/survey-$day.log"
        "$quarvo" import "$work/survey-$day.log" --location "Main St at 5th" --direction North \
            --zone School "$@" >/dev/null 2>"$work/err" || {
            echo "!! the import of a survey to read failed" >&2
            cat "$work/err" >&2
            exit 2
        }
    done
}
# The reads, each as: name, then its arguments after the batch options.
reads=(
    "report JSON|report 060901-A"
    "report CSV|report 060901-A --csv $work/out.csv"
    "compare JSON|compare 060901-A 061601-A"
    "compare CSV|compare 060901-A 061601-A --csv $work/out.csv"
    "history JSON (first)|history --location Main_St_at_5th"
    "history JSON|history --location Main_St_at_5th"
    "history CSV|history --location Main_St_at_5th --csv $work/out.csv"
    "export --vehicles|export 060901-A --vehicles --csv $work/out.csv"
    "export --intervals 15|export 060901-A --intervals 15 --csv $work/out.csv"
    "report PDF (no goal)|report 060901-A --pdf $work/out.pdf"
    "report workbook (no goal)|report 060901-A --xlsx $work/out.xlsx"
)
# Peak in kB of one read on the database WHERE names.
run_read() {  # ARGUMENTS WHERE...
    local arguments=$1
    shift
    local -a words
    read -r -a words <<<"$arguments"
    # The location's spaces travel as underscores through the list above.
    words=("${words[@]//Main_St_at_5th/Main St at 5th}")
    peak_kb "$quarvo" "${words[@]}" "$@"
}
# Each read's peak on the fixture's size and on the large surveys; the history's kept figures
# are dropped first where it is to work them out.
measure_reads() {  # ENGINE FORGET_FIGURES SMALL_WHERE LARGE_WHERE (each a quoted option list)
    local engine=$1 forget=$2
    local -a small large
    read -r -a small <<<"$3"
    read -r -a large <<<"$4"
    for entry in "${reads[@]}"; do
        local name=${entry%%|*} arguments=${entry#*|}
        [[ "$name" == *"(first)"* ]] && $forget small
        local base peak
        base=$(run_read "$arguments" "${small[@]}")
        [[ "$name" == *"(first)"* ]] && $forget large
        peak=$(run_read "$arguments" "${large[@]}")
        local above=$(((peak - base) * 1024 / 1000000))
        local mark=""
        if [[ "$name" != *"(no goal)"* ]] && [ "$above" -gt 60 ]; then
            mark="   !! above 60 MB"
            status=1
        fi
        printf '%-10s %-26s %10.1f %10.1f %10d%s\n' "$engine" "$name" "$(awk -v k="$peak" \
            'BEGIN { print k * 1024 / 1e6 }')" "$(awk -v k="$base" 'BEGIN { print k * 1024 / 1e6 }')" \
            "$above" "$mark"
    done
}
forget_sqlite() {
    local folder=$work/reads-$1
    sqlite3 "$folder/quarvo.db" 'DELETE FROM "Survey_Figures"'
}
forget_postgres() {
    psql -q -d "$(database_url "quarvo_memory_reads_$1")" -c 'DELETE FROM "Survey_Figures"' >/dev/null
}

printf '\nReads of two surveys of %d vehicles, each peak beside the same read of the fixture'"'"'s size:\n' \
    "$vehicles"
printf '%-10s %-26s %10s %10s %10s\n' engine read "peak (MB)" "small (MB)" "above (MB)"
small_records=1000
store_surveys "$small_records" --data-dir "$work/reads-small"
store_surveys "$vehicles" --data-dir "$work/reads-large"
measure_reads SQLite forget_sqlite "--data-dir $work/reads-small" "--data-dir $work/reads-large"
if [ -n "$server" ]; then
    fresh_database quarvo_memory_reads_small
    fresh_database quarvo_memory_reads_large
    store_surveys "$small_records" --database "$(database_url quarvo_memory_reads_small)" \
        --data-dir "$work/data"
    store_surveys "$vehicles" --database "$(database_url quarvo_memory_reads_large)" \
        --data-dir "$work/data"
    measure_reads PostgreSQL forget_postgres \
        "--database $(database_url quarvo_memory_reads_small) --data-dir $work/data" \
        "--database $(database_url quarvo_memory_reads_large) --data-dir $work/data"
    admin "DROP DATABASE quarvo_memory_reads_small"
    admin "DROP DATABASE quarvo_memory_reads_large"
fi
[ $status -eq 0 ] || echo "!! a peak exceeds its goal" >&2
exit $status
