#!/usr/bin/env bash
# The update in a real terminal: a successful run on a copy of the sample drive, and the
# missing-configuration message left on the normal screen.
source "$(dirname "$0")/tmux_lib.sh"

drive="$E2E_TMP/drive"
copy_sample_drive "$drive"
layout="$drive/WINDOWS/SYSTEM/KBDSP.KBD"
old_layout="$E2E_TMP/old.kbd"
cp "$layout" "$old_layout"

# Reply 1: the completion rows during the pause, then the file and the exit status.
start_session 80 25 "TERM=xterm-256color '$DEADKEYS_BIN' --drive-c '$drive'"
wait_for "salir?"
t send-keys -t e2e "1" Enter
wait_for "Esta pantalla debe cerrarse"
check "row 12" "$(row 12)" '    Terminado. El fichero c:\windows\system\kbdsp.kbd ha sido actualizado'
check "row 14" "$(row 14)" '    según la configuración en: c:\windows\system\kbdsp.txt'
check "row 16" "$(row 16)" "    Esta pantalla debe cerrarse en dos segundos"
check "row 19" "$(row 19)" "    deadkeys $("$DEADKEYS_BIN" --version | cut -d' ' -f2)"
check "row 22" "$(row 22)" "    Entradas de composición: 55"
check "exit status" "$(wait_exit_status)" "0"
t kill-server

byte() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }
check "new length" "$(stat -c %s "$layout")" "599"
check "size field low" "$(byte "$layout" 12)" "$((0x3B))"
check "size field high" "$(byte "$layout" 13)" "$((0x02))"
check "entry count" "$(byte "$layout" 432)" "55"
check "zero marker" "$(byte "$layout" 433)" "0"
check "header kept" "$(cmp -n 12 "$layout" "$old_layout" && cmp -i 14 -n 418 "$layout" "$old_layout" && echo same)" "same"
check "no staging file" "$(ls "$drive/WINDOWS/SYSTEM" | tr '\n' ' ')" "KBDPO.KBD KBDPO.TXT KBDSP.KBD KBDSP.TXT "

# The same update fed from a pipe writes the same file.
piped="$E2E_TMP/piped"
copy_sample_drive "$piped"
printf '1\n' | "$DEADKEYS_BIN" --drive-c "$piped" >"$E2E_TMP/transcript.txt"
check "piped run gives the same file" "$(cmp "$layout" "$piped/WINDOWS/SYSTEM/KBDSP.KBD" && echo same)" "same"
check_contains "transcript" "$(cat "$E2E_TMP/transcript.txt")" "    Entradas de composición: 55"

# No configuration: the trap's message stays readable on the normal screen, exit status 1.
rm "$drive/WINDOWS/SYSTEM/KBDSP.TXT"
cp "$layout" "$old_layout"
start_session 80 25 "bash --norc --noprofile"
t send-keys -t e2e "PS1='$ '; clear; TERM=xterm-256color '$DEADKEYS_BIN' --drive-c '$drive'; echo \"status=\$?\"" Enter
wait_for "salir?"
t send-keys -t e2e "1" Enter
wait_for "status="
after="$(screen)"
check_contains "message after the end" "$after" "fichero kbdsp.txt no encontrado, en  2 , cerrar"
check_contains "exit status" "$after" "status=1"
check "layout unchanged" "$(cmp "$layout" "$old_layout" && echo same)" "same"

finish
