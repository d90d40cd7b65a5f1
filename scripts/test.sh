#!/usr/bin/env bash
# Installs what is missing, then checks everything: the formatting and clang-tidy; the release
# build (GCC) with every warning an error, its benchmarks compiled, every test run and the Debian
# package built, installed and removed; the whole tree and every test built by clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, every warning an error; each suite also on a
# throwaway PostgreSQL server; and a bounded fuzz run of the dump core. The independent steps run
# side by side, so the machine's cores stay busy; each keeps its output in a log that is shown
# when the step fails. Compiled objects and clang-tidy's findings are kept between runs (ccache,
# lint.sh), so a run compiles and checks only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
logs=$(mktemp -d /tmp/quarvo-test.XXXXXX)
started=$SECONDS

echo "== formatting and layers"
bash scripts/lint.sh format
bash scripts/lint.sh layers

echo "== configuring"
cmake --preset ci >/dev/null
cmake --preset sanitize >/dev/null

source scripts/postgres.sh
postgres_start
trap postgres_stop EXIT

# The sanitized build and its tests are the longest road, so the other steps yield to them; the
# tests' pseudo-terminal downloads and timers want the processor when they ask for it.
# The GCC build's tests run beside its package test, on a PostgreSQL server of their own (the one
# CTest starts without QUARVO_TEST_POSTGRES_URL), so that the two suites do not share one
# server's connections; the package test's output follows theirs in the log.
release() {
    nice -n 5 cmake --build --preset ci -j "$jobs"
    QUARVO_BUILD_DIR=build-ci bash scripts/package-test.sh >"$logs/package.log" 2>&1 &
    local package=$! tested=0 packaged=0
    env -u QUARVO_TEST_POSTGRES_URL nice -n 5 ctest --preset ci -j "$jobs" || tested=$?
    wait "$package" || packaged=$?
    cat "$logs/package.log"
    [ "$tested" -eq 0 ] && [ "$packaged" -eq 0 ]
}
sanitized() {
    cmake --build --preset sanitize -j "$jobs"
    ctest --preset sanitize -j "$jobs"
}
tidy() { nice -n 10 bash scripts/lint.sh tidy; }
fuzz() { nice -n 10 bash scripts/fuzz.sh "${QUARVO_FUZZ_SECONDS:-60}"; }

steps=(release sanitized tidy fuzz)
declare -A pid
for name in "${steps[@]}"; do
    (
        set -e
        "$name"
    ) >"$logs/$name.log" 2>&1 &
    pid[$name]=$!
done
echo "== ${steps[*]}: running side by side, logs in $logs"

failed=()
for name in "${steps[@]}"; do
    if wait "${pid[$name]}"; then
        said=$(grep -E '^(100% tests passed|Fuzzing:|clang-tidy:)|nothing left behind' "$logs/$name.log" |
            sed 's/^ *//' | paste -sd ';' -)
        echo "-- $name passed ($((SECONDS - started)) s so far): $said"
    else
        failed+=("$name")
        echo "!! $name failed; the end of its log:" >&2
        tail -n 80 "$logs/$name.log" >&2
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "!! failed: ${failed[*]} (logs in $logs)" >&2
    exit 1
fi
rm -rf "$logs"
echo "== all tests passed in $((SECONDS - started)) s"
