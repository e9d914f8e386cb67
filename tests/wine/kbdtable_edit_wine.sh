#!/usr/bin/env bash
# kbdtable.exe edit in a console: wine gives a program started in a terminal a console of its
# own, drawn on that terminal, and turns the terminal's keys into key events. The edit of the
# POSIX terminal test, saved; then left unsaved. The files are judged by the POSIX build.
source "$(dirname "$0")/../e2e/tmux_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
: "${KBDTABLE_BIN:?KBDTABLE_BIN must name kbdtable.exe}"
: "${KBDTABLE_POSIX_BIN:?KBDTABLE_POSIX_BIN must name the POSIX kbdtable}"
: "${DEADKEYS_POSIX_BIN:?DEADKEYS_POSIX_BIN must name the POSIX deadkeys}"

wine_command() {
  printf "env WINEPREFIX='%s' WINEDEBUG=-all '%s' %s" "$WINEPREFIX" "$DEADKEYS_WINE64" "$1"
}

system=WINDOWS/SYSTEM
start_editor() {
  drive="$E2E_TMP/$1"
  copy_sample_drive "$drive"
  layout="$drive/$system/KBDSP.KBD"
  configuration="$drive/$system/KBDSP.TXT"
  cp "$layout" "$E2E_TMP/$1.old.kbd"
  cp "$configuration" "$E2E_TMP/$1.old.txt"
  start_session 80 25 "$(wine_command "'$KBDTABLE_BIN' edit --drive-c '$(windows_path "$drive")' --keyboard 1")"
  wait_for "Dead key 5"
}

type_the_edit() {
  t send-keys -t e2e Right X IC
  wait_for "type its base character"
  t send-keys -t e2e c
  wait_for "type the character it gives"
  t send-keys -t e2e -l "ç"
  wait_for "Added ´ c giving ç"
}

start_editor saved
check "the first row of acute" "$(row 3)" "      a á      e é      i í      o ó      u ú      y ý  space ´"
type_the_edit
t send-keys -t e2e C-s
wait_for "KBDSP.KBD: updated from"
t send-keys -t e2e Escape
check "saved: exit status" "$(wait_exit_status)" 0
t kill-server
shown="$("$KBDTABLE_POSIX_BIN" show "$layout")"
check_contains "saved: acute e gives X" "$shown" "e X"
check_contains "saved: acute c gives ç" "$shown" "c ç"
check "saved: the configuration is the export" \
  "$("$KBDTABLE_POSIX_BIN" export "$layout" | cmp - "$configuration" && echo same)" same
cp "$layout" "$E2E_TMP/edited.kbd"
printf '1\n' | "$DEADKEYS_POSIX_BIN" --drive-c "$drive" >/dev/null
check "saved: deadkeys rebuilds the same bytes" "$(cmp "$layout" "$E2E_TMP/edited.kbd" && echo same)" same
check "saved: no staging file left" "$(ls "$drive/$system" | tr '\n' ' ')" "KBDPO.KBD KBDPO.TXT KBDSP.KBD KBDSP.TXT "

start_editor unsaved
type_the_edit
t send-keys -t e2e Escape
wait_for "Save the changes before leaving?"
t send-keys -t e2e n
check "unsaved: exit status" "$(wait_exit_status)" 0
t kill-server
check "unsaved: layout untouched" "$(cmp "$layout" "$E2E_TMP/unsaved.old.kbd" && echo same)" same
check "unsaved: configuration untouched" \
  "$(cmp "$configuration" "$E2E_TMP/unsaved.old.txt" && echo same)" same

finish
