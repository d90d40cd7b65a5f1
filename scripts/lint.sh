#!/usr/bin/env bash
# The checks of the code itself: clang-format over every tracked C++ file (nothing may change), the
# includes of src/ and tools/ against the table of allowed edges between the folders and those of
# tests/, bench/ and fuzz/ for their folder (scripts/layers.py), and clang-tidy (.clang-tidy) over
# src/ and tools/, with the compile commands of the ci preset (scripts/tidy.py, which remembers
# the files it found clean).
#   lint.sh [format|layers|tidy|all]     default all; QUARVO_LINT_BUILD_DIR chooses the build folder
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-all}"
build_dir="${QUARVO_LINT_BUILD_DIR:-build-ci}"

check_format() {
    local files
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
    if ! clang-format --dry-run -Werror "${files[@]}"; then
        echo "!! Formatting differs from .clang-format: run clang-format -i on the files above" >&2
        return 1
    fi
    echo "Formatting: ${#files[@]} files as .clang-format has them"
}

check_tidy() {
    [ -f "$build_dir/compile_commands.json" ] || cmake --preset ci -B "$build_dir" >/dev/null
    # The sources of src/ and tools/ only: generated files and tests are not ours to tidy. Files
    # found clean before and unchanged since, headers included, are not checked again.
    python3 scripts/tidy.py "$build_dir"
}

check_layers() { python3 scripts/layers.py; }

case "$what" in
    format) check_format ;;
    layers) check_layers ;;
    tidy) check_tidy ;;
    all) check_format && check_layers && check_tidy ;;
    *) echo "usage: $0 [format|layers|tidy|all]" >&2; exit 2 ;;
esac
