#!/usr/bin/env bash
# A console control event while a staging file exists (wine turns SIGINT into the Ctrl-C
# event, which takes the same handler as Ctrl-Break): the process ends with 128 + 2, the
# staging file removed and the old file whole.
source "$(dirname "$0")/../e2e/tmux_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
: "${DEADKEYS_TESTS_BIN:?DEADKEYS_TESTS_BIN must name the unit test suite}"

folder="$E2E_TMP/system"
mkdir -p "$folder"
printf 'old bytes' >"$folder/KBDSP.KBD"
# With job control the program runs in a group of its own and, unlike a plain background
# command, does not ignore SIGINT.
set -m
DEADKEYS_HOLD_FOLDER="$(windows_path "$folder")" "$DEADKEYS_WINE64" "$DEADKEYS_TESTS_BIN" \
  --gtest_also_run_disabled_tests --gtest_filter='Win32ControlEventTest.DISABLED_*' >"$E2E_TMP/out.txt" 2>&1 &
pid=$!
set +m
for _ in $(seq 1 400); do
  grep -q "staging file ready" "$E2E_TMP/out.txt" && break
  sleep 0.05
done
check "the staging file stands beside the layout" "$(ls "$folder" | wc -l)" "2"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
check "exit status" "$status" "130"
check "only the layout is left" "$(ls "$folder")" "KBDSP.KBD"
check "with its old bytes" "$(cat "$folder/KBDSP.KBD")" "old bytes"

finish
