#!/usr/bin/env bash
# Installs the Debian 12 packages that quarvo needs; installs nothing when they are all there.
#   install-deps.sh run    what building and starting the application needs
#   install-deps.sh test   that, and what the tests, the fuzz run and the benchmarks need
set -euo pipefail

run_packages=(
    cmake ninja-build g++ pkg-config fonts-dejavu-core
    qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite libqt6sql6-psql libgl-dev
    libgtest-dev libbenchmark-dev libsqlite3-dev libpq-dev libboost-math-dev libxlsxwriter-dev
    zlib1g-dev libssl-dev qt6-httpserver-dev qt6-websockets-dev qt6-svg-dev libsodium-dev
)
test_packages=(
    clang libclang-rt-14-dev clang-format clang-tidy ccache postgresql xvfb xauth imagemagick xdotool socat poppler-utils
    dpkg-dev file desktop-file-utils appstream librsvg2-bin iproute2 strace lintian sqlite3
    libreoffice-calc-nogui python3-openpyxl chromium chromium-driver python3-selenium
)

case "${1:-run}" in
    run) wanted=("${run_packages[@]}") ;;
    test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
