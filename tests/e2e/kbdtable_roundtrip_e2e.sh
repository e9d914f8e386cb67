#!/usr/bin/env bash
# kbdtable export of the sample layouts, then deadkeys fed from a pipe with the exported file:
# the layout comes out unchanged. And the other way: a layout rewritten from the sample's own
# configuration exports that configuration again. The UTF-8 draft of each layout encodes back to
# the plain export, and kbdtable apply writes the very file deadkeys writes, keeping its mode.
# Each of these for the Spanish (_sp) and the Portuguese (_po) layout.
set -u
source "$(dirname "$0")/cases_lib.sh"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The history of the programs' rewrites goes to the scratch folder, never to the user's own.
export XDG_STATE_HOME="$tmp/state"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
sample="$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM"

for what in export_rebuilds_the_layout sample_configuration_exports_back draft_and_apply; do
  E2E_CASES+=("${what}_sp" "${what}_po")
done

# Runs deadkeys on the drive with a keyboard reply; its transcript goes to a file.
run_deadkeys() {
  printf '%s\n' "$2" | "$DEADKEYS_BIN" --drive-c "$1" >"$tmp/transcript" 2>&1
  local status=$?
  [ "$status" -eq 0 ] || fail "deadkeys ended with status $status: $(tail -3 "$tmp/transcript")"
  grep -q "Terminado" "$tmp/transcript" || fail "deadkeys did not finish: $(cat "$tmp/transcript")"
}

# A drive of its own with the sample's layout of the keyboard alone.
lay_out_drive() {
  drive="$tmp/$language"
  system="$drive/WINDOWS/SYSTEM"
  rm -rf "$drive"
  mkdir -p "$system"
  cp "$sample/KBD$language.KBD" "$system/"
  layout="$system/KBD$language.KBD"
}

# The layout as it stands, exported and rebuilt.
case_export_rebuilds_the_layout() {
  lay_out_drive
  "$KBDTABLE_BIN" export "$layout" -o "$system/KBD$language.TXT" 2>"$tmp/export.err" ||
    fail "$language: export failed: $(cat "$tmp/export.err")"
  [ -s "$tmp/export.err" ] && fail "$language: export listed differences: $(cat "$tmp/export.err")"
  run_deadkeys "$drive" "$reply"
  cmp -s "$layout" "$sample/KBD$language.KBD" ||
    fail "$language: the layout changed after a rewrite from its own export"
}

# The sample's configuration written in, then exported back.
case_sample_configuration_exports_back() {
  lay_out_drive
  cp "$sample/KBD$language.TXT" "$system/KBD$language.TXT"
  run_deadkeys "$drive" "$reply"
  cmp -s "$layout" "$sample/KBD$language.KBD" &&
    fail "$language: the sample configuration did not change the layout"
  "$KBDTABLE_BIN" export "$layout" >"$tmp/exported.txt" 2>"$tmp/export.err" ||
    fail "$language: export of the rewritten layout failed: $(cat "$tmp/export.err")"
  cmp -s "$tmp/exported.txt" "$system/KBD$language.TXT" ||
    fail "$language: the rewritten layout does not export the configuration it was built from"
}

case_draft_and_apply() {
  "$KBDTABLE_BIN" export "$sample/KBD$language.KBD" >"$tmp/plain.txt" 2>/dev/null
  "$KBDTABLE_BIN" export --encoding utf-8 "$sample/KBD$language.KBD" -o "$tmp/draft.txt" ||
    fail "$language: UTF-8 export failed"
  "$KBDTABLE_BIN" encode "$tmp/draft.txt" -o "$tmp/encoded.txt" || fail "$language: encode failed"
  cmp -s "$tmp/encoded.txt" "$tmp/plain.txt" || fail "$language: the encoded draft differs from the export"

  # The same files for deadkeys on one drive and for kbdtable apply on another.
  for drive in "$tmp/by_deadkeys" "$tmp/by_apply"; do
    rm -rf "$drive"
    mkdir -p "$drive/WINDOWS/SYSTEM"
    cp "$sample/KBD$language.KBD" "$sample/KBD$language.TXT" "$drive/WINDOWS/SYSTEM/"
  done
  run_deadkeys "$tmp/by_deadkeys" "$reply"
  applied="$tmp/by_apply/WINDOWS/SYSTEM/KBD$language.KBD"
  chmod 640 "$applied"
  "$KBDTABLE_BIN" apply "$tmp/by_apply/WINDOWS/SYSTEM/KBD$language.TXT" "$applied" >/dev/null 2>"$tmp/apply.err" ||
    fail "$language: apply failed: $(cat "$tmp/apply.err")"
  cmp -s "$applied" "$tmp/by_deadkeys/WINDOWS/SYSTEM/KBD$language.KBD" ||
    fail "$language: apply wrote other bytes than deadkeys"
  [ "$(stat -c %a "$applied")" = 640 ] || fail "$language: apply did not keep the mode: $(stat -c %a "$applied")"
  [ "$(ls "$tmp/by_apply/WINDOWS/SYSTEM" | wc -l)" -eq 2 ] ||
    fail "$language: files left beside the layout: $(ls "$tmp/by_apply/WINDOWS/SYSTEM")"
}

# NAME_sp or NAME_po: the case NAME for that keyboard.
run_case_named() {
  case "$1" in
    *_sp) language=SP reply=1 ;;
    *_po) language=PO reply=2 ;;
  esac
  "case_${1%_*}"
}

e2e_cases_main "$@"
[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
