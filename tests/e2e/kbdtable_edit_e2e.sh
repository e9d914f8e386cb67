#!/usr/bin/env bash
# kbdtable edit in a real terminal: an edit saved on a copy of the sample drive, after which
# deadkeys rebuilds exactly the layout the editor wrote; the same edit left unsaved, which
# changes nothing; a window too small and a stop with SIGTSTP and fg on the way; SIGTERM. Each
# time the terminal's settings afterwards are those it had before, and the alternate screen is
# left.
source "$(dirname "$0")/tmux_lib.sh"
: "${KBDTABLE_BIN:?KBDTABLE_BIN must name the kbdtable binary}"

system=WINDOWS/SYSTEM

# A shell in a window of its own, ready for a command line.
start_shell() {
  start_session 80 24 "bash --norc --noprofile"
  t send-keys -t e2e -l "PS1='$ '; clear; echo shell-ready"
  t send-keys -t e2e Enter
  wait_for "shell-ready" >/dev/null
}

# What the pane's shell does once the editor has ended: note its status and the settings.
end_of_line() { echo "s=\$?; stty -g >'$case_dir/after'; echo \$s >'$case_dir/status'"; }

# Starts the editor on the case's drive; the shell notes the settings before and, unless the
# editor is to be stopped (the shell would go on at once), after it and its exit status.
start_editor() {
  local after
  after="; $(end_of_line)"
  [ "${1:-}" = to_be_stopped ] && after=""
  t send-keys -t e2e -l "stty -g >'$case_dir/before'; TERM=xterm-256color sh -c 'echo \$\$ >\"\$0\"; exec \"\$@\"' '$case_dir/pid' '$KBDTABLE_BIN' edit --drive-c '$case_dir/drive' --keyboard 1 2>'$case_dir/err'$after"
  t send-keys -t e2e Enter
  wait_for "Dead key 5" || return 1
  check "$name: the alternate screen while it runs" "$(t display-message -p -t e2e '#{alternate_on}')" 1
}

wait_status() {
  for _ in $(seq 1 200); do
    [ -s "$case_dir/status" ] && { cat "$case_dir/status"; return 0; }
    sleep 0.05
  done
  echo "the editor did not end"
}

check_given_back() {
  check "$name: exit status" "$(wait_status)" "${1:-0}"
  check "$name: terminal settings" "$(cat "$case_dir/after")" "$(cat "$case_dir/before")"
  check "$name: alternate screen left, cursor shown" \
    "$(t display-message -p -t e2e '#{alternate_on} #{cursor_flag}')" "0 1"
}

new_case() {
  name=$1
  case_dir="$E2E_TMP/$2"
  mkdir -p "$case_dir"
  copy_sample_drive "$case_dir/drive"
  layout="$case_dir/drive/$system/KBDSP.KBD"
  configuration="$case_dir/drive/$system/KBDSP.TXT"
  cp "$layout" "$case_dir/old.kbd"
  cp "$configuration" "$case_dir/old.txt"
}

# The edit of the issue: acute e gives X, and a new entry, acute c, gives ç.
type_the_edit() {
  t send-keys -t e2e Right X IC
  wait_for "type its base character" || return 1
  t send-keys -t e2e c
  wait_for "type the character it gives" || return 1
  t send-keys -t e2e -l "ç"
  wait_for "Added ´ c giving ç" || return 1
}

new_case "saved" saved
start_shell
start_editor
type_the_edit
t send-keys -t e2e C-s
wait_for "KBDSP.KBD: updated from" || E2E_FAILURES=$((E2E_FAILURES + 1))
check "saved: the row of acute" "$(row 3)" "      a á      e X      c ç      i í      o ó      u ú      y ý  space ´"
t send-keys -t e2e Escape
check_given_back
check_contains "saved: what it wrote, on the normal screen" "$(screen -J)" "KBDSP.TXT for the Spanish layout, 30 entries before and 31 after; to undo it: kbdtable undo "
t kill-server
shown="$("$KBDTABLE_BIN" show "$layout")"
check_contains "saved: acute e gives X" "$shown" "e X"
check_contains "saved: acute c gives ç" "$shown" "c ç"
check "saved: the configuration is the export" "$("$KBDTABLE_BIN" export "$layout" | cmp - "$configuration" && echo same)" same
# deadkeys rebuilds the same layout from the configuration the editor wrote.
cp "$layout" "$case_dir/edited.kbd"
printf '1\n' | "$DEADKEYS_BIN" --drive-c "$case_dir/drive" >/dev/null
check "saved: deadkeys rebuilds the same bytes" "$(cmp "$layout" "$case_dir/edited.kbd" && echo same)" same
check "saved: no staging file left" "$(ls "$case_dir/drive/$system" | tr '\n' ' ')" "KBDPO.KBD KBDPO.TXT KBDSP.KBD KBDSP.TXT "

new_case "left unsaved" unsaved
start_shell
start_editor
type_the_edit
t send-keys -t e2e Escape
wait_for "Save the changes before leaving?" || E2E_FAILURES=$((E2E_FAILURES + 1))
t send-keys -t e2e n
check_given_back
t kill-server
check "left unsaved: layout untouched" "$(cmp "$layout" "$case_dir/old.kbd" && echo same)" same
check "left unsaved: configuration untouched" "$(cmp "$configuration" "$case_dir/old.txt" && echo same)" same

new_case "resized and stopped" stopped
start_shell
start_editor to_be_stopped
t resize-window -t e2e -x 50 -y 10
wait_for "The window is 50 x 10; the editor needs at least" || E2E_FAILURES=$((E2E_FAILURES + 1))
t resize-window -t e2e -x 80 -y 24
wait_for "Dead key 5" || E2E_FAILURES=$((E2E_FAILURES + 1))
kill -TSTP "$(cat "$case_dir/pid")"
wait_for "Stopped" || E2E_FAILURES=$((E2E_FAILURES + 1))
check "stopped: the normal screen while stopped" "$(t display-message -p -t e2e '#{alternate_on} #{cursor_flag}')" "0 1"
t send-keys -t e2e -l "fg; $(end_of_line)"
t send-keys -t e2e Enter
wait_for "Dead key 5" || E2E_FAILURES=$((E2E_FAILURES + 1))
check "stopped: the editor drawn again" "$(row 2)" "Dead key 1: ´ acute (0xB4), 7 entries"
t send-keys -t e2e Escape
check_given_back
t kill-server
check "stopped: layout untouched" "$(cmp "$layout" "$case_dir/old.kbd" && echo same)" same

new_case "ended by a signal" signalled
start_shell
start_editor
type_the_edit
kill -TERM "$(cat "$case_dir/pid")"
check_given_back 143
t kill-server
check "signalled: layout untouched" "$(cmp "$layout" "$case_dir/old.kbd" && echo same)" same

finish
