#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#
#   bash tools/fuzz.sh [SECONDS]
#       Every target at once, each on one core for SECONDS (default 60) on a copy of its
#       committed seed corpus; fails on any finding. What CI runs.
#   bash tools/fuzz.sh --campaign RUNS [--workers N] [TARGET...]
#       The targets one after another (all by default), each with libFuzzer's fork mode on N
#       worker processes (default 4) until it has run RUNS inputs, growing a corpus kept in
#       build-fuzz/campaign/TARGET. Prints the executions, time, workers and commit of each.
#   bash tools/fuzz.sh --merge [TARGET...]
#       Minimises each campaign corpus into the committed seeds (libFuzzer's -merge=1): only
#       inputs that add coverage are copied in, and the named seeds stay.
#
# A finding is printed with its input, which is kept in build-fuzz/findings/. FUZZ_PREBUILT
# takes the targets as FUZZ_BUILD has them, without building. FUZZ_JOBS and
# BUILD_NICENESS limit the compile jobs of the targets' build and lower their priority (when
# other stages run beside it). FUZZ_BUILD names
# another build folder, so that a rebuild cannot change the binary under a running campaign
# (fork mode starts it again for every job).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
findings=$build/findings

# Longest input per target: longer inputs only repeat what shorter ones do, at a cost per byte.
# The key and reply targets need a little over one 255-byte reply, a layout's table of 255
# entries fits in 800 bytes; a FAT image's sectors that hold something (its boot sector, FAT
# and folder sectors, two small files) fit in 16 KB; the others take libFuzzer's default, which
# holds a whole configuration of ten 255-byte lines.
max_len_of() {
  case "$1" in
    key_decoder | reply_readers) echo 600 ;;
    kbdtable_show | kbdtable_export) echo 1200 ;;
    fat_volume) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

all_targets() {
  for corpus in fuzz/corpus/*/; do basename "$corpus"; done
}

build_targets() {
  # FUZZ_PREBUILT: the targets are built already in FUZZ_BUILD (the test command's sanitizer
  # build holds them beside its tests).
  [ -z "${FUZZ_PREBUILT:-}" ] || return 0
  CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDEADKEYS_FUZZ=ON -DDEADKEYS_TESTS=OFF -DDEADKEYS_BENCHMARKS=OFF >/dev/null
  nice -n "${BUILD_NICENESS:-0}" ninja -C "$build" -j "${FUZZ_JOBS:-$(nproc)}" >/dev/null
}

# Prints a finding's log and input and keeps the input; $1 target, $2 log, $3 artifact folder.
report_finding() {
  echo "fuzz_$1: FINDING" >&2
  tail -n 40 "$2" >&2
  mkdir -p "$findings"
  for artifact in "$3"/*; do
    [ -e "$artifact" ] || continue
    cp "$artifact" "$findings/"
    echo "input (kept in $findings/$(basename "$artifact")):" >&2
    od -c "$artifact" | head -n 20 >&2
  done
}

run_bounded() {
  local seconds=$1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  local pids=() targets=() name
  for name in $(all_targets); do
    mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
    cp "fuzz/corpus/$name/"* "$work/$name/corpus/"
    "./$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$(max_len_of "$name")" -artifact_prefix="$work/$name/artifacts/" \
      -print_final_stats=1 "$work/$name/corpus" >"$work/$name/log" 2>&1 &
    pids+=($!)
    targets+=("$name")
  done
  local failed=0 i runs
  for i in "${!pids[@]}"; do
    name=${targets[$i]}
    if wait "${pids[$i]}"; then
      runs=$(grep -m1 'stat::number_of_executed_units' "$work/$name/log" | awk '{print $2}')
      echo "fuzz_$name: ${runs:-?} executions in ${seconds} s, no findings"
    else
      failed=1
      report_finding "$name" "$work/$name/log" "$work/$name/artifacts"
    fi
  done
  return "$failed"
}

run_campaign() {
  local runs=$1 workers=$2
  shift 2
  local commit name corpus log artifacts executions seconds seed
  commit=$(git rev-parse --short HEAD)
  for name in "$@"; do
    corpus=$build/campaign/$name
    artifacts=$build/campaign/$name.artifacts
    log=$build/campaign/$name.log
    mkdir -p "$corpus" "$artifacts"
    # The seeds join a corpus kept from an earlier campaign without replacing anything in it.
    for seed in "fuzz/corpus/$name/"*; do
      [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus/"
    done
    if ! "./$build/fuzz/fuzz_$name" -fork="$workers" -runs="$runs" -timeout=10 \
      -rss_limit_mb=2048 -max_len="$(max_len_of "$name")" -artifact_prefix="$artifacts/" \
      "$corpus" >"$log" 2>&1; then
      report_finding "$name" "$log" "$artifacts"
      return 1
    fi
    # The parent's last progress line: "#EXECUTIONS: cov: ... time: SECONDSs ...".
    executions=$(grep -E '^#[0-9]+:' "$log" | tail -n 1 | sed -E 's/^#([0-9]+):.*/\1/')
    seconds=$(grep -E '^INFO: exiting: 0 time:' "$log" | tail -n 1 | sed -E 's/.*time: ([0-9]+)s.*/\1/')
    echo "fuzz_$name: $executions executions in $seconds s on $workers workers at $commit, no findings"
  done
}

merge_campaign() {
  local name
  for name in "$@"; do
    "./$build/fuzz/fuzz_$name" -merge=1 -max_len="$(max_len_of "$name")" \
      "fuzz/corpus/$name" "$build/campaign/$name" >"$build/campaign/$name.merge.log" 2>&1
    echo "fuzz_$name: $(ls "fuzz/corpus/$name" | wc -l) inputs in fuzz/corpus/$name"
  done
}

case "${1:-}" in
  --campaign)
    runs=${2:?"--campaign needs a number of executions"}
    shift 2
    workers=4
    if [ "${1:-}" = --workers ]; then
      workers=${2:?"--workers needs a number"}
      shift 2
    fi
    build_targets
    if [ $# -eq 0 ]; then set -- $(all_targets); fi
    run_campaign "$runs" "$workers" "$@"
    ;;
  --merge)
    shift
    build_targets
    if [ $# -eq 0 ]; then set -- $(all_targets); fi
    merge_campaign "$@"
    ;;
  *)
    build_targets
    run_bounded "${1:-60}"
    ;;
esac
