#!/usr/bin/env bash
# kbdtable show of the sample drive's layouts, against the committed reports.
set -u
expected="$(cd "$(dirname "$0")" && pwd)/expected"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

cd "$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM" || exit 1
for layout in KBDSP.KBD KBDPO.KBD; do
  "$KBDTABLE_BIN" show "$layout" >"$tmp/$layout.show"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: show $layout ended with status $status"
    failures=$((failures + 1))
  fi
  if ! diff -u "$expected/$layout.show" "$tmp/$layout.show"; then
    echo "FAIL: show $layout differs from $expected/$layout.show"
    failures=$((failures + 1))
  fi
done
"$KBDTABLE_BIN" show --codepage 850 KBDSP.KBD >"$tmp/850.show"
if ! diff -u "$expected/KBDSP.KBD.850.show" "$tmp/850.show"; then
  echo "FAIL: show --codepage 850 differs"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
