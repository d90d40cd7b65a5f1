#!/usr/bin/env bash
# Builds the dump core's libFuzzer target (preset fuzz) and runs it for SECONDS (default 60) from a
# copy of fuzz/corpus in a temporary folder; the repository is not written to. Fails on any
# finding and keeps the folder with the crashing input; prints the number of runs.
#   fuzz.sh [SECONDS]        QUARVO_FUZZ_BUILD_DIR chooses another build folder
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
build_dir="${QUARVO_FUZZ_BUILD_DIR:-build-fuzz}"

runtime="$(clang++ -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
if [ ! -f "$runtime" ]; then
    echo "!! libFuzzer's runtime $runtime is missing: install libclang-rt-14-dev" >&2
    exit 1
fi

cmake --preset fuzz -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target quarvo_fuzz_dump

work=$(mktemp -d /tmp/quarvo-fuzz.XXXXXX)
cp -r fuzz/corpus "$work/corpus"
status=0
"$build_dir/fuzz/quarvo_fuzz_dump" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/" "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log" | tail -n 1)
if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/fuzz.log" >&2
    echo "!! The fuzz target failed (exit $status) after ${runs:-?} runs; input and log in $work" >&2
    exit 1
fi
echo "Fuzzing: ${runs:-?} runs in $seconds seconds, no findings"
rm -rf "$work"
