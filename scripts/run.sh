#!/usr/bin/env bash
# Installs what is missing, builds, and starts quarvo; arguments go to the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset default >/dev/null
cmake --build --preset default --target quarvo
exec ./build/quarvo "$@"
