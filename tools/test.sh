#!/usr/bin/env bash
# Builds and runs every test: the unit and whole-run suites, the end-to-end runs in a real
# terminal and the sample drive's generator check in the normal build; the Windows build and
# its tests under wine; each fuzz target for a bounded time (FUZZ_SECONDS, default 60); then
# the whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Windows build under wine"
bash tools/test_windows.sh

echo "== fuzzing"
bash tools/fuzz.sh "${FUZZ_SECONDS:-60}"

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEADKEYS_SANITIZE=ON \
  -DDEADKEYS_BENCHMARKS=OFF >/dev/null
ninja -C build-asan
ctest --test-dir build-asan --output-on-failure -j "$jobs"

