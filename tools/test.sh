#!/usr/bin/env bash
# Installs what the tests need where it is missing (tools/test_tools.sh), then builds and runs
# every test: the unit and whole-run suites, the end-to-end runs in a real
# terminal and the sample drive's generator check in the normal build; the Windows build and
# its tests under wine; each fuzz target for a bounded time (FUZZ_SECONDS, default 60); the
# whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
#
# The three stages run side by side: the normal build and its tests; the Windows build, whose
# tests wait for the normal build's programs to compare their runs with; the sanitizer build,
# its tests and the fuzzing. So the cores the fuzzers leave and the time the end-to-end runs
# spend in their pauses go to the other builds. Each stage writes its own log in
# build-logs/; a stage that fails has its log shown whole, and fails the command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/test_tools.sh
jobs=$(nproc)
# The builds that run side by side share the cores (and the memory their compilers take); the
# Windows build gives way to the others, to the fuzzers and to the tests, which run for a fixed
# time or wait on their clocks.
half=$(((jobs + 1) / 2))
[ "$half" -ge 2 ] || half=2  # two at least, so that a build never leaves a core idle
# Most end-to-end tests sleep through the program's pause: at least 8 run at once.
tests=$((jobs < 8 ? 8 : jobs))
export BUILD_NICENESS=10
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"
start=$SECONDS

# Each stage's steps are joined by && : a stage runs as part of a || list, where set -e does
# not stop it.
normal() {
  local status=0
  # Not niced: the Windows stage waits for these programs.
  # Line tables only, as in the other builds: nothing here reads more, and full debugging
  # information costs a fifth of the compile.
  { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null &&
    ninja -C build; } || status=$?
  echo "$status" >"$logs/.normal_build.tmp"
  mv "$logs/.normal_build.tmp" "$logs/normal_build.status"
  [ "$status" -eq 0 ] && ctest --test-dir build --output-on-failure -j "$tests"
}

windows() {
  # Niced, it may ask for every core: it takes those the others leave, and has the longest path.
  JOBS=$jobs TEST_JOBS=$tests POSIX_BUILD_STATUS="$logs/normal_build.status" bash tools/test_windows.sh
}

# One clang build with the sanitizers holds both the tests and the fuzz targets, which need
# the same instrumentation: a whole build fewer than one for each. The fuzzers then run their
# bounded time beside the tests.
sanitizers() {
  local fuzz_status=0
  CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDEADKEYS_SANITIZE=ON -DDEADKEYS_FUZZ=ON -DDEADKEYS_BENCHMARKS=OFF >/dev/null &&
    ninja -C build-asan -j "$half" || return  # the longest stage: not niced
  FUZZ_BUILD=build-asan FUZZ_PREBUILT=1 bash tools/fuzz.sh "${FUZZ_SECONDS:-60}" \
    >"$logs/fuzzing.log" 2>&1 &
  local fuzzing=$!
  local test_status=0
  ctest --test-dir build-asan --output-on-failure -j "$tests" || test_status=$?
  wait "$fuzzing" || fuzz_status=$?
  cat "$logs/fuzzing.log"
  [ "$test_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ]
}

# Runs a stage into its log; then, one stage at a time, prints a line that it ended, with the
# lines that sum it up, or its whole log when it failed.
stage() {
  local name=$1 began=$SECONDS status=0
  "$name" >"$logs/$name.log" 2>&1 || status=$?
  {
    flock 9
    if [ "$status" -eq 0 ]; then
      echo "== $name: passed in $((SECONDS - began)) s (at $((SECONDS - start)) s)"
      grep -E '^(100% tests passed|Total Test time|fuzz_.*executions)' "$logs/$name.log" |
        sed 's/^/   /' || true
    else
      echo "== $name: FAILED with status $status after $((SECONDS - began)) s; its log," \
        "$logs/$name.log:"
      cat "$logs/$name.log"
      echo "== end of the $name log"
    fi
  } 9>"$logs/.printing"
  return "$status"
}

pids=()
for name in normal windows sanitizers; do
  stage "$name" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
echo "== all stages: $((SECONDS - start)) s on $jobs cores"
if [ "$failed" -ne 0 ]; then
  echo "== FAILED: see the stage logs above" >&2
  exit 1
fi
