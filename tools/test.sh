#!/usr/bin/env bash
# Builds and runs every test: the unit and whole-run suites, the end-to-end runs in a real
# terminal, and the generator check of the sample drive.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
ctest --test-dir build --output-on-failure -j "$(nproc)"
