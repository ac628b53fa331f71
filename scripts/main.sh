#!/usr/bin/env bash
# Sets up the machine, builds the native commands and runs the main job:
# TINCT RED 5 on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tinct vestra >/dev/null
./build/terminal/tinct RED 5
