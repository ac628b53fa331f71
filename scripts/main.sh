#!/usr/bin/env bash
# Sets up the machine, builds the native commands and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vestra >/dev/null
./build/terminal/vestra /3 /4
