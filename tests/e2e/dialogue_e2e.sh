#!/usr/bin/env bash
# The entry dialogue in a real terminal: reply 0, a window too small for the screen (with the
# cursor at the start of a row or after other output), Ctrl-J in a reply, and the colours of
# the two palette registers in 24-bit form.
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/cases_lib.sh"

drive="$E2E_TMP/drive"
mkdir -p "$drive"
E2E_CASES=(reply_0 full_row small_window small_window_after_output ctrl_j truecolor)

# Reply 0: the dialogue rows, the pause, and the shell's screen back as it was.
case_reply_0() {
  start_session 80 25 "bash --norc --noprofile"
  # The marker split in the command typed, so that only the shell's output of it matches.
  t send-keys -t e2e "PS1='$ '; clear; echo before-the-''run" Enter
  wait_for "before-the-run"
  before="$(screen)"
  t send-keys -t e2e "TERM=xterm-256color '$DEADKEYS_BIN' --drive-c '$drive'; echo \"status=\$?\"" Enter
  wait_for "salir?"
  check "intro row 3" "$(row 3)" "    Este programa amplía la capacidad de las 'teclas muertas'"
  check "intro row 5" "$(row 5)" "    pudiendo asignar todos los códigos ASCII a alguna"
  check "intro row 7" "$(row 7)" "    letra, mediante acentos y diacríticos"
  check "prompt row 10" "$(row 10)" "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir?"
  t send-keys -t e2e "0" Enter
  wait_for "No se ha efectuado"
  check "reply on row 10" "$(row 10)" "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir? 0"
  check "no-action row 12" "$(row 12)" "    No se ha efectuado ninguna acción"
  wait_for "status=0"
  after="$(screen)"
  check "the shell's first row is back" "$(row 1)" "before-the-run"
  check "the shell's screen is back" "$(head -n 1 <<<"$after")" "$(head -n 1 <<<"$before")"
  if grep -qF "Teclado" <<<"$after"; then
    echo "FAIL the program's screen is still there" >&2
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

# A reply whose echo ends exactly in column 80: the cursor moves to the next row at once and
# the line end moves it again, and the window does not scroll under the drawing.
case_full_row() {
  start_session 80 24 "TERM=xterm-256color '$DEADKEYS_BIN' --drive-c '$drive'"
  wait_for "salir?"
  t send-keys -t e2e -l "0abcdefghijklmnopqrstu"
  t send-keys -t e2e Enter
  wait_for "No se ha efectuado"
  check "full row: intro still on row 3" "$(row 3)" "    Este programa amplía la capacidad de las 'teclas muertas'"
  check "full row: reply to column 80" "$(row 10)" "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir? 0abcdefghijklmnopqrstu"
  check "full row: the row after it empty" "$(row 11)" ""
  check "full row: no-action row 13" "$(row 13)" "    No se ha efectuado ninguna acción"
  check "full row: exit status" "$(wait_exit_status)" "0"
}

# A window too small: the message stays on the normal screen, exit status 1.
case_small_window() {
  start_session 60 20 "TERM=xterm '$DEADKEYS_BIN' --drive-c '$drive'"
  wait_for "función no válida"
  check "small window message" "$(row 1)" "función no válida            4"
  check "small window exit status" "$(wait_exit_status)" "1"
}

# Output already on the cursor's row: the message starts where the cursor stood (the terminal
# is asked), and its zone gap still reaches column 29.
case_small_window_after_output() {
  start_session 60 20 "printf abc; TERM=xterm '$DEADKEYS_BIN' --drive-c '$drive'"
  wait_for "función no válida"
  check "message after the cursor" "$(row 1)" "abcfunción no válida         4"
  check "message after the cursor: exit status" "$(wait_exit_status)" "1"
}

# Ctrl-J is a key like any other on a terminal, not Enter: Ctrl-J, 2, Enter reads as 2.
case_ctrl_j() {
  copy_sample_drive "$E2E_TMP/ctrl_j"
  start_session 80 25 "TERM=xterm-256color '$DEADKEYS_BIN' --drive-c '$E2E_TMP/ctrl_j'"
  wait_for "salir?"
  t send-keys -t e2e C-j 2 Enter
  wait_for "kbdpo.kbd ha sido actualizado"
  check "Ctrl-J echoed as its glyph" "$(row 10)" "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir? ◙2"
  check "Ctrl-J: exit status" "$(wait_exit_status)" "0"
}

# Truecolor: dark grey (85,85,85) on light yellow (255,255,170).
case_truecolor() {
  start_session 80 25 "COLORTERM=truecolor TERM=xterm-256color '$DEADKEYS_BIN' --drive-c '$drive'"
  wait_for "salir?"
  coloured="$(screen -e)"
  check_contains "24-bit text colour" "$coloured" "38;2;85;85;85"
  check_contains "24-bit background" "$coloured" "48;2;255;255;170"
  t send-keys -t e2e "0" Enter
  check "reply 0 exit status" "$(wait_exit_status)" "0"
}

run_case_named() {
  "case_$1"
  t kill-server 2>/dev/null || true
}

e2e_cases_main "$@"
finish
