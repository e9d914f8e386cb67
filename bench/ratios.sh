#!/usr/bin/env bash
# The program's cost against its floors, as the performance notes give it:
#   start-up: deadkeys --version against /bin/true;
#   update:   a piped update of the sample drive (printf '1\n' | deadkeys) against
#             bench/update_floor, which makes the same file calls (the history's copy of the
#             old layout included) and nothing else, linked as
#             the programs are (and against the same floor linked dynamically, as a plain C
#             program is);
#   system calls of that update, and of the floor.
# Each is the child's own CPU time (user and system, start-up included; the update's two-second
# pause is spent asleep, though coming back from it with cold caches costs the update some), the
# median of ROUNDS rounds that take each program in turn, so that a busy shared machine slows
# each alike and the ratios stay fair.
#
#   bash bench/ratios.sh [BUILD] [ROUNDS] [OTHER]
#
# BUILD is the build folder (default build), ROUNDS 15 by default (a round takes 2 s, or 4 with
# OTHER). OTHER names another build's deadkeys, measured in the same rounds, side by side: a
# change's figures before and after it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-15}
other=${3:-}
for program in deadkeys bench/update_floor bench/update_floor_dynamic bench/child_cost; do
  [ -x "$build/$program" ] || { echo "no $build/$program: build with the benchmarks first" >&2; exit 2; }
done
deadkeys="$PWD/$build/deadkeys"
floor="$PWD/$build/bench/update_floor"
dynamic_floor="$PWD/$build/bench/update_floor_dynamic"
cost="$PWD/$build/bench/child_cost"
true_program=$(command -v true)
[ "$true_program" != true ] || true_program=/bin/true
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '1\n' >"$work/reply"
# The update keeps a copy of the old layout, as it does for a user: in the scratch folder.
export XDG_STATE_HOME="$work/state"
mkdir "$work/floor_store"

# A fresh copy of the sample drive for each run that rewrites it, on the disk already: the
# flushes then write what the run wrote, not the copy too.
fresh_drive() {
  rm -rf "$work/drive"
  cp -r sample "$work/drive"
  sync -f "$work/drive"
}

# Runs the command under child_cost and appends its CPU time to the named list, its peak
# resident set to NAME.rss; a run that fails stops the measurement.
measure() {
  local name=$1 cpu rss status
  shift
  read -r cpu rss status < <("$cost" "$@")
  [ "$status" -eq 0 ] || { echo "$name: exit status $status" >&2; exit 1; }
  echo "$cpu" >>"$work/$name"
  echo "$rss" >>"$work/$name.rss"
}

for ((round = 1; round <= rounds; round++)); do
  measure version "$deadkeys" --version
  measure true "$true_program"
  fresh_drive
  measure floor "$floor" "$work/drive/WINDOWS/SYSTEM" "$work/floor_store"
  fresh_drive
  measure dynamic_floor "$dynamic_floor" "$work/drive/WINDOWS/SYSTEM" "$work/floor_store"
  fresh_drive
  measure update -i "$work/reply" "$deadkeys" --drive-c "$work/drive"
  if [ -n "$other" ]; then
    measure other_version "$other" --version
    fresh_drive
    measure other_update -i "$work/reply" "$other" --drive-c "$work/drive"
  fi
done

median() { sort -n "$work/$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

# The system calls of one run, every line of strace -f but its notes of signals and the end.
syscalls() {
  strace -f -qq -o "$work/trace" "$@" >/dev/null 2>&1
  grep -cvE '^[0-9]+ +(\+\+\+|---)' "$work/trace"
}
fresh_drive
floor_calls=$(syscalls "$floor" "$work/drive/WINDOWS/SYSTEM" "$work/floor_store")

line() { printf '  %-38s %6s us   peak RSS %s KiB\n' "$1" "$(median "$2")" "$(median "$2.rss")"; }
# The three figures of one deadkeys: its start-up and update against the floors, and the
# system calls of its update.
ratios() {
  local program=$1 version=$2 update=$3
  echo "  start-up, --version / true:   $(ratio "$(median "$version")" "$(median true)")"
  echo "  update / floor:               $(ratio "$(median "$update")" "$(median floor)")" \
    "(/ the dynamic floor: $(ratio "$(median "$update")" "$(median dynamic_floor)"))"
  fresh_drive
  echo "  system calls of the update:   $(syscalls "$program" --drive-c "$work/drive" <"$work/reply") (the floor: $floor_calls)"
}
echo "medians of $rounds rounds, child CPU time (user + system):"
line "$true_program" true
line "update_floor (the update's file calls)" floor
line "update_floor_dynamic" dynamic_floor
line "deadkeys --version" version
line "piped update of the sample drive" update
[ -z "$other" ] || line "$other --version" other_version
[ -z "$other" ] || line "$other: piped update" other_update
echo "$deadkeys:"
ratios "$deadkeys" version update
if [ -n "$other" ]; then
  echo "$other:"
  ratios "$other" other_version other_update
fi
