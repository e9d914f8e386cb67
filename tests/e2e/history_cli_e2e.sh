#!/usr/bin/env bash
# The history of rewrites with the real programs: deadkeys and kbdtable apply keep the old
# layout outside the drive, kbdtable history lists the rewrites and kbdtable undo gives the old
# file back byte for byte, refusing after another writer; the store is its owner's alone and
# names each copy by the SHA-256 that sha256sum gives it. A history that cannot be written
# leaves deadkeys' transcript, status and file as they were, with a word on standard error,
# and stops apply unless --no-history.
source "$(dirname "$0")/cli_lib.sh"
: "${DEADKEYS_BIN:?DEADKEYS_BIN must name the deadkeys binary}"
: "${KBDTABLE_BIN:?KBDTABLE_BIN must name the kbdtable binary}"

sample="$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM"
store="$XDG_STATE_HOME/deadkeys"
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# check NAME WANTED GOT
check() { [ "$2" = "$3" ] || fail "$1: wanted '$2', got '$3'"; }
contains() { case "$3" in *"$2"*) ;; *) fail "$1: no '$2' in: $3" ;; esac; }

new_drive() {
  drive="$tmp/$1"
  system="$drive/WINDOWS/SYSTEM"
  mkdir -p "$system"
  cp "$sample"/KBDSP.KBD "$sample"/KBDSP.TXT "$system/"
  layout="$system/KBDSP.KBD"
}
deadkeys() { printf '1\n' | "$DEADKEYS_BIN" --drive-c "$drive" >"$tmp/transcript" 2>"$tmp/deadkeys.err"; }
same_bytes() { cmp -s "$1" "$2" && echo same || echo different; }

# deadkeys, then undo: the sample's bytes again, and the drive gained no file.
new_drive deadkeys
cp "$layout" "$tmp/original.kbd"
printf 'aeiou \r\n\xe1\xe9\xed\xf3\xfa\xb4\r\n \r\n`\r\n \r\n^\r\n \r\n\xa8\r\n \r\n~\r\n' >"$system/KBDSP.TXT"
deadkeys
check "deadkeys status" 0 $?
check "deadkeys' success line" \
  "deadkeys: $layout: updated from $system/KBDSP.TXT for the Spanish layout, 30 entries before and 10 after; to undo it: kbdtable undo $layout" \
  "$(cat "$tmp/deadkeys.err")"
check "the drive gains no file" "KBDSP.KBD KBDSP.TXT" "$(ls "$system" | tr '\n' ' ' | sed 's/ $//')"
rewritten="$tmp/rewritten.kbd"
cp "$layout" "$rewritten"
expect "history after deadkeys" 0 "$KBDTABLE_BIN" history "$layout"
contains "history names deadkeys" "  deadkeys        30 entries before and 10 after; the file holds what it wrote" "$(cat "$tmp/out")"
expect "undo after deadkeys" 0 "$KBDTABLE_BIN" undo "$layout"
check "undo gives the old bytes back" same "$(same_bytes "$layout" "$tmp/original.kbd")"
contains "undo says what it did" "$layout: put back the bytes from before the rewrite by deadkeys on " "$(cat "$tmp/out")"
contains "undo names its own undo" ", 10 entries before and 30 after; to undo it: kbdtable undo $layout" "$(cat "$tmp/out")"
expect "a second undo" 0 "$KBDTABLE_BIN" undo "$layout"
check "a second undo gives back what the first took away" same "$(same_bytes "$layout" "$rewritten")"
expect "history of three rewrites" 0 "$KBDTABLE_BIN" history --drive-c "$drive" --keyboard 1
check "three rewrites, newest first" "kbdtable undo|kbdtable undo|deadkeys" \
  "$(sed -n 's/^  [0-9-]* [0-9:]* UTC  \([a-z ]*[a-z]\) *  .*/\1/p' "$tmp/out" | paste -sd'|')"

# The store: its owner's alone, each copy named by its digest, nothing but histories and copies.
check "the store's folder is its owner's alone" 700 "$(stat -c %a "$store")"
for copy in "$store"/*.old; do
  check "$(basename "$copy") is named by its SHA-256" "$(basename "$copy" .old)" \
    "$(sha256sum "$copy" | cut -d' ' -f1)"
done
check "identical old bytes are kept once" 2 "$(ls "$store"/*.old | wc -l)"
check "nothing else in the store" "" "$(ls "$store" | grep -v -e '\.history$' -e '\.old$')"

# apply, then undo; another writer meanwhile makes undo refuse, and --force restores.
new_drive apply
cp "$layout" "$tmp/original.kbd"
expect "apply" 0 "$KBDTABLE_BIN" apply "$system/KBDSP.TXT" "$layout"
check "apply's success line" \
  "$layout: updated from $system/KBDSP.TXT for the Spanish layout, 30 entries before and 55 after; to undo it: kbdtable undo $layout" \
  "$(cat "$tmp/out")"
expect "undo after apply" 0 "$KBDTABLE_BIN" undo "$layout"
check "undo after apply gives the old bytes back" same "$(same_bytes "$layout" "$tmp/original.kbd")"
expect "apply again" 0 "$KBDTABLE_BIN" apply "$system/KBDSP.TXT" "$layout"
cp "$sample/KBDPO.KBD" "$layout"
expect "undo after another writer" 1 "$KBDTABLE_BIN" undo "$layout"
contains "undo says what changed" "no undo: another program has changed the file since the rewrite by kbdtable apply on " "$(cat "$tmp/err")"
check "a refused undo leaves the file alone" same "$(same_bytes "$layout" "$sample/KBDPO.KBD")"
expect "undo --force" 0 "$KBDTABLE_BIN" undo --force "$layout"
check "undo --force restores anyway" same "$(same_bytes "$layout" "$tmp/original.kbd")"

# A history that cannot be written: a file where its folder should be.
new_drive unwritable
printf '1\n' | "$DEADKEYS_BIN" --drive-c "$drive" >"$tmp/transcript.kept" 2>/dev/null
cp "$layout" "$tmp/written.kbd"
cp "$sample/KBDSP.KBD" "$layout"
blocked="$tmp/blocked"
: >"$blocked"
XDG_STATE_HOME="$blocked" deadkeys
check "deadkeys writes all the same" 0 $?
check "the same transcript" same "$(same_bytes "$tmp/transcript" "$tmp/transcript.kept")"
check "the same file" same "$(same_bytes "$layout" "$tmp/written.kbd")"
contains "deadkeys says no copy was kept" \
  "deadkeys: warning: no copy of the old $layout was kept, so this update cannot be undone: cannot make the history's folder $blocked/deadkeys: $blocked is a file where a folder should be: move it away" \
  "$(cat "$tmp/deadkeys.err")"
cp "$sample/KBDSP.KBD" "$layout"
expect "apply refuses" 1 env XDG_STATE_HOME="$blocked" "$KBDTABLE_BIN" apply "$system/KBDSP.TXT" "$layout"
contains "apply says why" "$layout: no rewrite: no copy of the old file could be kept: cannot make the history's folder $blocked/deadkeys" "$(cat "$tmp/err")"
check "a refused apply writes nothing" same "$(same_bytes "$layout" "$sample/KBDSP.KBD")"
expect "apply --no-history" 0 env XDG_STATE_HOME="$blocked" "$KBDTABLE_BIN" apply --no-history "$system/KBDSP.TXT" "$layout"
check "--no-history writes" same "$(same_bytes "$layout" "$tmp/written.kbd")"
check "--no-history names no undo" \
  "$layout: updated from $system/KBDSP.TXT for the Spanish layout, 30 entries before and 55 after" \
  "$(cat "$tmp/out")"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
