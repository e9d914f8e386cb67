#!/usr/bin/env bash
# A real race: deadkeys has read the layout and waits at the version question when another
# program replaces the layout, as an editor saves, or puts a link to another file in its
# place. The reply s then ends the run with "Proceso no completado" and status 1, the other
# program's file stays as it was, no staging file is left, and standard error says why.
source "$(dirname "$0")/tmux_lib.sh"

their_layout="DS their layout"
outside="$E2E_TMP/outside.kbd"

replace_layout() { printf '%s' "$their_layout" >"$1.new" && mv "$1.new" "$1"; }
link_layout() { printf '%s' "$their_layout" >"$outside" && rm "$1" && ln -s "$outside" "$1"; }

for change in replace_layout link_layout; do
  drive="$E2E_TMP/drive-$change"
  copy_sample_drive "$drive"
  system="$drive/WINDOWS/SYSTEM"
  # The Spanish layout as the Portuguese one: its table is elsewhere, so the question comes.
  cp "$system/KBDSP.KBD" "$system/KBDPO.KBD"
  start_session 80 25 "TERM=xterm-256color '$DEADKEYS_BIN' --drive-c '$drive' 2>'$E2E_TMP/err.txt'"
  wait_for "salir?"
  t send-keys -t e2e "2" Enter
  wait_for "seguir?"
  "$change" "$system/KBDPO.KBD"
  t send-keys -t e2e "s" Enter
  wait_for "Proceso no completado"
  check "$change: exit status" "$(wait_exit_status)" "1"
  t kill-server
  check "$change: their layout kept" "$(cat "$system/KBDPO.KBD")" "$their_layout"
  check "$change: no staging file" "$(ls "$system" | tr '\n' ' ')" \
    "KBDPO.KBD KBDPO.TXT KBDSP.KBD KBDSP.TXT "
  check "$change: said why" "$(cat "$E2E_TMP/err.txt")" \
    "deadkeys: $system/KBDPO.KBD: the layout was replaced or changed by another program while this run waited; run it again"
done

finish
