#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default
# 60) on a copy of its committed seed corpus; fails on any finding. Prints the executions each
# target ran. Longer runs: bash tools/fuzz.sh 3600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEADKEYS_FUZZ=ON -DDEADKEYS_TESTS=OFF -DDEADKEYS_BENCHMARKS=OFF >/dev/null
ninja -C "$build" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
targets=()
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  cp "$corpus"* "$work/$name/corpus/"
  "./$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$name/artifacts/" -print_final_stats=1 \
    "$work/$name/corpus" >"$work/$name/log" 2>&1 &
  pids+=($!)
  targets+=("$name")
done

failed=0
for i in "${!pids[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -m1 'stat::number_of_executed_units' "$work/$name/log" | awk '{print $2}')
    echo "fuzz_$name: ${runs:-?} executions in ${seconds} s, no findings"
  else
    failed=1
    echo "fuzz_$name: FINDING" >&2
    tail -n 40 "$work/$name/log" >&2
    mkdir -p "$build/findings"
    for artifact in "$work/$name/artifacts/"*; do
      [ -e "$artifact" ] || continue
      cp "$artifact" "$build/findings/"
      echo "input (kept in $build/findings/$(basename "$artifact")):" >&2
      od -c "$artifact" | head -n 20 >&2
    done
  fi
done
exit "$failed"
