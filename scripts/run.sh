#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the desktop window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc 2>/dev/null || echo 2)"
exec build/app/vireskalen "$@"
