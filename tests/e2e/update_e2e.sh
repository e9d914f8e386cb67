#!/usr/bin/env bash
# The update in a real terminal: a successful run on a copy of the sample drive, the same update
# fed from a pipe, and the missing-configuration message left on the normal screen.
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/cases_lib.sh"

E2E_CASES=(in_a_terminal from_a_pipe no_configuration)
drive="$E2E_TMP/drive"
layout="$drive/WINDOWS/SYSTEM/KBDSP.KBD"
old_layout="${DEADKEYS_SAMPLE_DIR:?}/WINDOWS/SYSTEM/KBDSP.KBD"
applied="$E2E_TMP/applied"

byte() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }

# The rewritten file, field by field, and whole.
check_rewritten() {
  check "new length" "$(stat -c %s "$layout")" "599"
  check "size field low" "$(byte "$layout" 12)" "$((0x3B))"
  check "size field high" "$(byte "$layout" 13)" "$((0x02))"
  check "entry count" "$(byte "$layout" 432)" "55"
  check "zero marker" "$(byte "$layout" 433)" "0"
  check "header kept" "$(cmp -n 12 "$layout" "$old_layout" && cmp -i 14 -n 418 "$layout" "$old_layout" && echo same)" "same"
  check "the whole file" "$(cmp "$layout" "$applied/WINDOWS/SYSTEM/KBDSP.KBD" && echo same)" "same"
  check "no staging file" "$(ls "$drive/WINDOWS/SYSTEM" | tr '\n' ' ')" "KBDPO.KBD KBDPO.TXT KBDSP.KBD KBDSP.TXT "
}

# Reply 1: the completion rows during the pause, then the file and the exit status.
case_in_a_terminal() {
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
  check_rewritten
}

# The same update fed from a pipe writes the same file.
case_from_a_pipe() {
  local status=0
  printf '1\n' | "$DEADKEYS_BIN" --drive-c "$drive" >"$E2E_TMP/transcript.txt" || status=$?
  check "exit status" "$status" "0"
  check_contains "transcript" "$(cat "$E2E_TMP/transcript.txt")" "    Entradas de composición: 55"
  check_rewritten
}

# No configuration: the trap's message stays readable on the normal screen, exit status 1.
case_no_configuration() {
  rm "$drive/WINDOWS/SYSTEM/KBDSP.TXT"
  start_session 80 25 "bash --norc --noprofile"
  # "status=" split in the command typed, so that only the shell's output of it matches.
  t send-keys -t e2e "PS1='$ '; clear; TERM=xterm-256color '$DEADKEYS_BIN' --drive-c '$drive'; echo \"sta\"\"tus=\$?\"" Enter
  wait_for "salir?"
  t send-keys -t e2e "1" Enter
  wait_for "status="
  after="$(screen)"
  check_contains "message after the end" "$after" "fichero kbdsp.txt no encontrado, en  2 , cerrar"
  check_contains "exit status" "$after" "status=1"
  check "layout unchanged" "$(cmp "$layout" "$old_layout" && echo same)" "same"
}

# Each case on a fresh copy of the drive.
run_case_named() {
  rm -rf "$drive" "$applied"
  copy_sample_drive "$drive"
  # The rewritten layout as kbdtable apply writes it, the bytes deadkeys must write too (the
  # round-trip test holds the two to each other).
  copy_sample_drive "$applied"
  "${KBDTABLE_BIN:?}" apply "$applied/WINDOWS/SYSTEM/KBDSP.TXT" "$applied/WINDOWS/SYSTEM/KBDSP.KBD" >/dev/null
  "case_$1"
  t kill-server 2>/dev/null || true
}

e2e_cases_main "$@"
finish
