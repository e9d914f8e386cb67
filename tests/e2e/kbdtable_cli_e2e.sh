#!/usr/bin/env bash
# kbdtable's command line as a user meets it: help and version, exit statuses, a check's lines,
# - for standard input and output, an export or a card that will not overwrite its layout, and
# the installed programs, manual pages and completions.
source "$(dirname "$0")/cli_lib.sh"
system="$DEADKEYS_SAMPLE_DIR/WINDOWS/SYSTEM"

expect "help" 0 "$KBDTABLE_BIN" --help
grep -q "^Usage: kbdtable show" "$tmp/out" || { echo "FAIL: help text"; failures=$((failures + 1)); }
expect "version" 0 "$KBDTABLE_BIN" --version
same "version text" "$tmp/out" "kbdtable 1.0.0"
expect "no command" 2 "$KBDTABLE_BIN"
same "no command message" "$tmp/err" "kbdtable: no command given (show, export, check, card, encode, apply, how-to-type, edit, history or undo)
Try 'kbdtable --help'."
expect "unknown code page" 2 "$KBDTABLE_BIN" show --codepage 1250 "$system/KBDSP.KBD"
expect "missing file" 1 "$KBDTABLE_BIN" show "$tmp/none.kbd"
same "missing file message" "$tmp/err" "kbdtable: $tmp/none.kbd: cannot read: file not found"

expect "edit without a terminal" 1 bash -c "'$KBDTABLE_BIN' edit '$system/KBDSP.KBD' </dev/null"
same "edit without a terminal message" "$tmp/err" "kbdtable: edit: standard input is not a terminal; the editor reads its keys there"

expect "check of the sample" 0 "$KBDTABLE_BIN" check "$system/KBDSP.TXT"
same "check of the sample says so" "$tmp/out" "$system/KBDSP.TXT: no problems found (55 entries)"

# A configuration saved as UTF-8 with line feeds alone, as a modern editor may leave it.
printf 'ae \n\xc3\xa1\xc3\xa9\xc2\xb4\n' >"$tmp/bad.txt"
expect "check of a bad file" 1 "$KBDTABLE_BIN" check "$tmp/bad.txt"
same "check lines" "$tmp/out" "$tmp/bad.txt:1: the line looks like UTF-8 ('á' as C3 A1 at position 5); save the file as Windows-1252 (ANSI), the layout's 8-bit code page, not as UTF-8
$tmp/bad.txt:1: the file ends after line 1; it needs ten, a base line and a result line for each of the five dead keys
$tmp/bad.txt:1: line feed at position 4: a line feed without a carriage return does not end a line; lines must end with CR LF
$tmp/bad.txt: the file reads as a UTF-8 draft (UTF-8 letters, LF line ends); give --encoding utf-8 to read it as one"

# Pipes and devices, as for any command-line tool: a configuration and a layout from
# /dev/stdin, an export to /dev/stdout.
expect "check from a pipe" 0 bash -c "cat '$system/KBDSP.TXT' | '$KBDTABLE_BIN' check /dev/stdin"
same "check from a pipe says so" "$tmp/out" "/dev/stdin: no problems found (55 entries)"
expect "show from a pipe" 0 bash -c "cat '$system/KBDSP.KBD' | '$KBDTABLE_BIN' show /dev/stdin"
grep -q "^Dead key 1" "$tmp/out" || { echo "FAIL: show from a pipe: $(head -3 "$tmp/out")"; failures=$((failures + 1)); }
"$KBDTABLE_BIN" export "$system/KBDSP.KBD" >"$tmp/exported.txt"
expect "export to /dev/stdout" 0 bash -c "'$KBDTABLE_BIN' export '$system/KBDSP.KBD' -o /dev/stdout | cat"
cmp -s "$tmp/out" "$tmp/exported.txt" || { echo "FAIL: export to /dev/stdout differs from the export"; failures=$((failures + 1)); }
# A configuration far over 64 MiB is read as deadkeys reads it, up to its ten lines.
{ cat "$system/KBDSP.TXT"; head -c $((70 * 1024 * 1024)) /dev/zero; } >"$tmp/huge.txt"
expect "check of a huge file" 0 "$KBDTABLE_BIN" check "$tmp/huge.txt"
# An endless one ends at once with the verdict on its first line.
expect "check of /dev/zero" 1 timeout 10 "$KBDTABLE_BIN" check /dev/zero
grep -q "^/dev/zero:1: the line has more than 2550 bytes" "$tmp/out" || { echo "FAIL: check of /dev/zero: $(head -c 300 "$tmp/out")"; failures=$((failures + 1)); }

# - is standard input or output; a file of that name is ./-.
expect "check -" 0 bash -c "'$KBDTABLE_BIN' check - <'$system/KBDSP.TXT'"
same "check - says so" "$tmp/out" "-: no problems found (55 entries)"
expect "export -o -" 0 bash -c "cat '$system/KBDSP.KBD' | '$KBDTABLE_BIN' export - -o - | cat"
cmp -s "$tmp/out" "$tmp/exported.txt" || { echo "FAIL: export - -o - differs from the export"; failures=$((failures + 1)); }
expect "export -o ./-" 0 bash -c "cd '$tmp' && '$KBDTABLE_BIN' export '$system/KBDSP.KBD' -o ./-"
cmp -s "$tmp/-" "$tmp/exported.txt" || { echo "FAIL: export -o ./- wrote no file named -"; failures=$((failures + 1)); }
rm -f "$tmp/-"
expect "help of one command" 0 "$KBDTABLE_BIN" help check
cp "$tmp/out" "$tmp/help-check"
expect "a command's --help" 0 "$KBDTABLE_BIN" check --help
cmp -s "$tmp/out" "$tmp/help-check" || { echo "FAIL: check --help is not help check"; failures=$((failures + 1)); }
grep -q "^Usage: kbdtable check " "$tmp/out" && ! grep -q "kbdtable show" "$tmp/out" || { echo "FAIL: check --help: $(cat "$tmp/out")"; failures=$((failures + 1)); }
expect "unknown option" 2 "$KBDTABLE_BIN" show --bogus x.kbd
same "unknown option, worded as deadkeys words it" "$tmp/err" "kbdtable: unknown option '--bogus'
Try 'kbdtable --help'."

# The export never replaces the layout, even through a link.
cp "$system/KBDSP.KBD" "$tmp/KBDSP.KBD"
ln -s "$tmp/KBDSP.KBD" "$tmp/link.txt"
expect "export over its layout" 1 "$KBDTABLE_BIN" export "$tmp/KBDSP.KBD" -o "$tmp/link.txt"
expect "card over its layout" 1 "$KBDTABLE_BIN" card "$tmp/KBDSP.KBD" -o "$tmp/link.txt"
cmp -s "$tmp/KBDSP.KBD" "$system/KBDSP.KBD" || { echo "FAIL: the layout was overwritten"; failures=$((failures + 1)); }
expect "export" 0 "$KBDTABLE_BIN" export "$tmp/KBDSP.KBD" -o "$tmp/out.txt"
[ "$(ls "$tmp" | grep -c '^out\.txt')" -eq 1 ] || { echo "FAIL: files left beside the export: $(ls "$tmp")"; failures=$((failures + 1)); }

# How to type a character, with the layout named or found on the sample drive as deadkeys
# finds it (the sample's names are in upper case, the DOS path in lower).
expect "how-to-type on drive C" 0 "$KBDTABLE_BIN" how-to-type ç --drive-c "$DEADKEYS_SAMPLE_DIR" --keyboard 2
same "how-to-type's way" "$tmp/out" "$system/KBDPO.KBD: 'ç' (0xE7) is typed one way:
  ´ then c  (dead key 1, acute)"
expect "how-to-type, none" 1 "$KBDTABLE_BIN" how-to-type ç "$system/KBDSP.KBD"
same "how-to-type, none, says so" "$tmp/err" "kbdtable: $system/KBDSP.KBD: no entry of the table gives 'ç' (0xE7)"
expect "how-to-type, two characters" 2 "$KBDTABLE_BIN" how-to-type ae "$system/KBDSP.KBD"

# A standard output that cannot be written is told; apply's status still tells whether the
# layout was rewritten, while a report meant for standard output fails.
cp "$system/KBDSP.KBD" "$system/KBDSP.TXT" "$tmp/"
"$KBDTABLE_BIN" apply "$tmp/KBDSP.TXT" "$tmp/KBDSP.KBD" >/dev/full 2>"$tmp/err"
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: apply >/dev/full: status $status"; failures=$((failures + 1)); }
cmp -s "$tmp/KBDSP.KBD" "$system/KBDSP.KBD" && { echo "FAIL: apply >/dev/full: not rewritten"; failures=$((failures + 1)); }
same "apply >/dev/full message" "$tmp/err" "kbdtable: cannot write to standard output"
expect "show >/dev/full" 1 bash -c "'$KBDTABLE_BIN' show '$system/KBDSP.KBD' >/dev/full"
same "show >/dev/full message" "$tmp/err" "kbdtable: cannot write to standard output"

# Installed: both programs and both manual pages.
build_dir="$(dirname "$KBDTABLE_BIN")"
if cmake --install "$build_dir" --prefix "$tmp/prefix" >/dev/null 2>"$tmp/err"; then
  for file in bin/deadkeys bin/kbdtable share/man/man1/deadkeys.1 share/man/man1/kbdtable.1 \
    share/bash-completion/completions/kbdtable share/zsh/site-functions/_kbdtable; do
    [ -f "$tmp/prefix/$file" ] || { echo "FAIL: not installed: $file"; failures=$((failures + 1)); }
  done
else
  echo "FAIL: cmake --install: $(cat "$tmp/err")"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
