#!/usr/bin/env bash
# The run command on a machine without the test libraries: the configuration goes through, each
# missing library named in one line, and the build holds the two programs only.
set -u
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
if ! cmake -S "$SOURCE_DIR" -B "$tmp" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=TRUE >"$tmp/log" 2>&1; then
  echo "FAIL: the configuration stopped:"
  cat "$tmp/log"
  exit 1
fi
failures=0
for line in "GoogleTest not found: the tests are off" "Google Benchmark not found: the benchmarks are off"; do
  grep -qF -- "-- $line (bash tools/test.sh installs what they need)" "$tmp/log" ||
    { echo "FAIL: no line '$line'"; failures=$((failures + 1)); }
done
targets=$(ninja -C "$tmp" -t targets all 2>/dev/null)
for program in deadkeys kbdtable; do
  grep -q "^$program: " <<<"$targets" || { echo "FAIL: no $program to build"; failures=$((failures + 1)); }
done
if grep -q "^tests/deadkeys_tests: " <<<"$targets"; then
  echo "FAIL: the test binary is still built"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "ok: the programs configure without the test libraries"
[ "$failures" -eq 0 ]
