#!/usr/bin/env bash
# kbdtable export of the sample layouts, then deadkeys fed from a pipe with the exported file:
# the layout comes out unchanged. And the other way: a layout rewritten from the sample's own
# configuration exports that configuration again.
set -u
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs deadkeys on the drive with a keyboard reply; its transcript goes to a file.
run_deadkeys() {
  printf '%s\n' "$2" | "$DEADKEYS_BIN" --drive-c "$1" >"$tmp/transcript" 2>&1
  local status=$?
  [ "$status" -eq 0 ] || fail "deadkeys ended with status $status: $(tail -3 "$tmp/transcript")"
  grep -q "Terminado" "$tmp/transcript" || fail "deadkeys did not finish: $(cat "$tmp/transcript")"
}

for keyboard in "SP 1" "PO 2"; do
  set -- $keyboard
  language=$1 reply=$2
  drive="$tmp/$language"
  system="$drive/WINDOWS/SYSTEM"
  mkdir -p "$system"
  cp "$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM/KBD$language.KBD" "$system/"
  layout="$system/KBD$language.KBD"

  # The layout as it stands, exported and rebuilt.
  "$KBDTABLE_BIN" export "$layout" -o "$system/KBD$language.TXT" 2>"$tmp/export.err" ||
    fail "$language: export failed: $(cat "$tmp/export.err")"
  [ -s "$tmp/export.err" ] && fail "$language: export listed differences: $(cat "$tmp/export.err")"
  run_deadkeys "$drive" "$reply"
  cmp -s "$layout" "$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM/KBD$language.KBD" ||
    fail "$language: the layout changed after a rewrite from its own export"

  # The sample's configuration written in, then exported back.
  cp "$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM/KBD$language.TXT" "$system/KBD$language.TXT"
  run_deadkeys "$drive" "$reply"
  cmp -s "$layout" "$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM/KBD$language.KBD" &&
    fail "$language: the sample configuration did not change the layout"
  "$KBDTABLE_BIN" export "$layout" >"$tmp/exported.txt" 2>"$tmp/export.err" ||
    fail "$language: export of the rewritten layout failed: $(cat "$tmp/export.err")"
  cmp -s "$tmp/exported.txt" "$system/KBD$language.TXT" ||
    fail "$language: the rewritten layout does not export the configuration it was built from"
done

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
