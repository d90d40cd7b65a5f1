#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the test programs (also on a
# throwaway PostgreSQL server), the dump core's tests under the sanitizers, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"

echo "== tests"
source scripts/postgres.sh
postgres_start
trap postgres_stop EXIT
ctest --preset default -j "$jobs"

echo "== dump core under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

echo "== fuzzing the dump core"
bash scripts/fuzz.sh "${QUARVO_FUZZ_SECONDS:-60}"

echo "== the Debian package, installed and removed" && bash scripts/package-test.sh

echo "== all tests passed"
