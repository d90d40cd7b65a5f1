#!/usr/bin/env bash
# Renders the icon's PNGs (the hicolor sizes, two of them also the window's icon) and the Windows
# .ico from packaging/icons/quarvo.svg. Run after changing the SVG and commit what it writes;
# scripts/package-test.sh fails while a PNG differs from a fresh rendering.
#   render-icons.sh [OUTPUT_DIR]     default: packaging/icons itself
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=(16 22 24 32 48 64 128 256)
out="${1:-packaging/icons}"
mkdir -p "$out"
for size in "${sizes[@]}"; do
    rsvg-convert --width "$size" --height "$size" packaging/icons/quarvo.svg \
        --output "$out/quarvo-$size.png"
done

if [ -z "${1:-}" ]; then
    # The sizes Windows shows in Explorer, the Start menu and the taskbar.
    convert packaging/icons/quarvo-{16,24,32,48,256}.png packaging/windows/quarvo.ico
fi
