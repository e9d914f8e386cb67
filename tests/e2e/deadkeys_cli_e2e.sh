#!/usr/bin/env bash
# deadkeys' command line as a user meets it: each unusable option named before the usage line,
# --help and --version first winning, a failed write of them reported, the explanation of a
# failed run on standard error while the transcript stays as it was, and replies that cannot
# be read.
source "$(dirname "$0")/cli_lib.sh"
usage="usage: deadkeys [--drive-c PATH] [--help] [--version]"

touch "$tmp/file"
long="$tmp/$(printf 'x%.0s' $(seq 1 300))"
# name | arguments | the first line on standard error
refused=(
  "unknown option|--bogus|deadkeys: unknown option '--bogus'"
  "an argument|stray|deadkeys: unexpected argument 'stray'"
  "--drive-c without a folder|--drive-c|deadkeys: option '--drive-c' needs a folder or a disk image"
  "--drive-c= without a folder|--drive-c=|deadkeys: option '--drive-c' needs a folder or a disk image"
  "--drive-c naming an empty file|--drive-c $tmp/file|deadkeys: --drive-c $tmp/file: not a disk image with a FAT volume: it holds 0 bytes, less than one sector"
  "--drive-c naming a device|--drive-c /dev/null|deadkeys: --drive-c /dev/null: not a folder or a disk image file"
  "--drive-c naming nothing|--drive-c $tmp/none|deadkeys: --drive-c $tmp/none: no such folder or disk image"
  "--drive-c too long|--drive-c $long|deadkeys: --drive-c $long: the path is too long"
  "--help after an unknown option|--bogus --help|deadkeys: unknown option '--bogus'"
  "an option after --|-- --help|deadkeys: unexpected argument '--help'"
)
for entry in "${refused[@]}"; do
  IFS='|' read -r name arguments first <<<"$entry"
  # shellcheck disable=SC2086 # the arguments are words
  expect "$name" 2 "$DEADKEYS_BIN" $arguments
  same "$name: standard error" "$tmp/err" "$first
$usage"
done

expect "--help first wins" 0 "$DEADKEYS_BIN" --help --bogus
grep -q "at least 80 x 24" "$tmp/out" || { echo "FAIL: help text: $(cat "$tmp/out")"; failures=$((failures + 1)); }
cp "$tmp/out" "$tmp/help"
expect "-h is --help" 0 "$DEADKEYS_BIN" -h
cmp -s "$tmp/out" "$tmp/help" || { echo "FAIL: -h prints another text"; failures=$((failures + 1)); }
expect "--version first wins" 0 "$DEADKEYS_BIN" --version --drive-c "$tmp/none"
same "version text" "$tmp/out" "deadkeys 1.0.0"
for option in --help --version; do
  "$DEADKEYS_BIN" "$option" >/dev/full 2>"$tmp/err"
  status=$?
  [ "$status" -eq 1 ] || { echo "FAIL: $option >/dev/full: status $status"; failures=$((failures + 1)); }
  same "$option >/dev/full message" "$tmp/err" "deadkeys: cannot write to standard output"
done

# A failed run from a pipe: the transcript is the screen, the explanation goes to stderr.
cp -r "${DEADKEYS_SAMPLE_DIR:?}" "$tmp/drive"
rm "$tmp/drive/WINDOWS/SYSTEM/KBDSP.TXT"
printf '1\n' | "$DEADKEYS_BIN" --drive-c "$tmp/drive" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: missing configuration: status $status"; failures=$((failures + 1)); }
same "missing configuration: the transcript's last line" <(tail -n 1 "$tmp/out") \
  "fichero kbdsp.txt no encontrado, en  2 , cerrar"
config="$tmp/drive/WINDOWS/SYSTEM/KBDSP.TXT"
same "missing configuration: explanation" "$tmp/err" "deadkeys: the configuration file c:\\windows\\system\\kbdsp.txt was not found: there is no $config (in any letter case)
hint: create $config; to start from the current table: kbdtable export $tmp/drive/WINDOWS/SYSTEM/KBDSP.KBD -o $config"

# Replies that cannot be read are an error, never reply 0: a folder as the input, and an input
# open only for writing (which would never become readable).
for how in folder write-only; do
  if [ "$how" = folder ]; then
    "$DEADKEYS_BIN" --drive-c "$tmp/drive" <"$tmp" >"$tmp/out" 2>"$tmp/err"
  else
    "$DEADKEYS_BIN" --drive-c "$tmp/drive" 0>"$tmp/sink" >"$tmp/out" 2>"$tmp/err"
  fi
  status=$?
  [ "$status" -eq 1 ] || { echo "FAIL: replies from a $how input: status $status"; failures=$((failures + 1)); }
  same "replies from a $how input: the transcript's last line" <(tail -n 1 "$tmp/out") \
    " 72           error no previsto"
  reason="Is a directory"
  [ "$how" = folder ] || reason="it is open for writing only"
  same "replies from a $how input: explanation" "$tmp/err" "deadkeys: error 72 (medium or data error) reading the reply from standard input: $reason
hint: give the replies on the terminal, or from a pipe or a file"
done

# A standard output that cannot be written: said on standard error, with the message of a
# failing run, which the transcript would have shown; the status tells the layout's fate.
cp -r "$DEADKEYS_SAMPLE_DIR" "$tmp/full"
printf '1\n' | "$DEADKEYS_BIN" --drive-c "$tmp/full" >/dev/full 2>"$tmp/err"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: update >/dev/full: status $status"; failures=$((failures + 1)); }
cmp -s "$tmp/full/WINDOWS/SYSTEM/KBDSP.KBD" "$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM/KBDSP.KBD" &&
  { echo "FAIL: update >/dev/full: the layout was not rewritten"; failures=$((failures + 1)); }
same "update >/dev/full: standard error" "$tmp/err" "deadkeys: cannot write to standard output
deadkeys: $tmp/full/WINDOWS/SYSTEM/KBDSP.KBD: updated from $tmp/full/WINDOWS/SYSTEM/KBDSP.TXT for the Spanish layout, 30 entries before and 55 after; to undo it: kbdtable undo $tmp/full/WINDOWS/SYSTEM/KBDSP.KBD"
printf '1\n' | "$DEADKEYS_BIN" --drive-c "$tmp/drive" >/dev/full 2>"$tmp/err"
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: failing run >/dev/full: status $status"; failures=$((failures + 1)); }
same "failing run >/dev/full: standard error" <(head -n 3 "$tmp/err") "deadkeys: cannot write to standard output
fichero kbdsp.txt no encontrado, en  2 , cerrar
deadkeys: the configuration file c:\\windows\\system\\kbdsp.txt was not found: there is no $config (in any letter case)"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
