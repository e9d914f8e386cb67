#!/usr/bin/env bash
# deadkeys.exe in a console: wine gives a program started in a terminal a console of its own,
# drawn on that terminal. The first screen and reply 0, an ending by a console control event
# (wine turns SIGINT into the Ctrl-C event), and the console tests of the unit suite.
source "$(dirname "$0")/../e2e/tmux_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
source "$(dirname "$0")/../e2e/cases_lib.sh"
: "${DEADKEYS_TESTS_BIN:?DEADKEYS_TESTS_BIN must name the unit test suite}"
: "${KBDTABLE_BIN:?KBDTABLE_BIN must name kbdtable.exe}"

wine_command() {
  printf "env WINEPREFIX='%s' WINEDEBUG=-all '%s' %s" "$WINEPREFIX" "$DEADKEYS_WINE64" "$1"
}
cursor() { t display-message -p -t e2e '#{cursor_x},#{cursor_y} #{cursor_flag}'; }
# The program's process: the only child of the pane's shell.
program_pid() { pgrep -P "$(t display-message -p -t e2e '#{pane_pid}')" | head -n 1; }

E2E_CASES=(first_screen small_console event_at_the_prompt event_in_the_pause
  explanation_in_any_language kbdtable_show unit_tests)
drive="$E2E_TMP/drive"
layout="$drive/WINDOWS/SYSTEM/KBDSP.KBD"

# The first screen, the cursor waiting at the reply, and reply 0.
case_first_screen() {
  start_session 80 25 "$(wine_command "'$DEADKEYS_BIN' --drive-c '$win_drive'")"
  wait_for "salir?"
  check "intro row 3" "$(row 3)" "    Este programa amplía la capacidad de las 'teclas muertas'"
  check "intro row 7" "$(row 7)" "    letra, mediante acentos y diacríticos"
  check "prompt row 10" "$(row 10)" "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir?"
  check "the cursor waits in column 59 of row 10" "$(cursor)" "58,9 1"
  t send-keys -t e2e "0" Enter
  wait_for "No se ha efectuado"
  check "reply on row 10" "$(row 10)" "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir? 0"
  check "reply 0 exit status" "$(wait_exit_status)" "0"
  check "layout untouched" "$(cmp "$layout" "$E2E_TMP/old.kbd" && echo same)" "same"
}

# A console too small for the screen: the message stays on its own buffer, exit status 1.
case_small_console() {
  start_session 60 20 "$(wine_command "'$DEADKEYS_BIN' --drive-c '$win_drive'")"
  wait_for "función no válida"
  check "small console message" "$(row 1)" "función no válida            4"
  check "small console exit status" "$(wait_exit_status)" "1"
}

# A control event at the prompt and during the pause: the run ends at once with 128 + 2, the
# layout either untouched or wholly rewritten, no staging file left.
event_at() {
  local moment=$1
  start_session 80 25 "$(wine_command "'$DEADKEYS_BIN' --drive-c '$win_drive'")"
  wait_for "salir?"
  if [ "$moment" = pause ]; then
    t send-keys -t e2e "1" Enter
    wait_for "Esta pantalla debe cerrarse"
  fi
  kill -INT "$(program_pid)"
  check "event at the $moment: exit status" "$(wait_exit_status)" "130"
  check "event at the $moment: no staging file" "$(ls "$drive/WINDOWS/SYSTEM" | tr '\n' ' ')" \
    "KBDPO.KBD KBDPO.TXT KBDSP.KBD KBDSP.TXT "
  if [ "$moment" = prompt ]; then
    check "event at the prompt: layout untouched" "$(cmp "$layout" "$E2E_TMP/old.kbd" && echo same)" "same"
  else
    check "event in the pause: layout rewritten" "$(cmp -s "$layout" "$E2E_TMP/old.kbd" || echo new)" "new"
  fi
}
case_event_at_the_prompt() { event_at prompt; }
case_event_in_the_pause() { event_at pause; }

# The explanation after a failure names a folder in any language as it is written.
case_explanation_in_any_language() {
  local named="$E2E_TMP/unidad-ñ"
  copy_sample_drive "$named"
  rm "$named/WINDOWS/SYSTEM/KBDSP.TXT"
  start_session 100 30 "$(wine_command "'$DEADKEYS_BIN' --drive-c '$(windows_path "$named")'")"
  wait_for "salir?"
  t send-keys -t e2e "1" Enter
  wait_for "hint: create"
  check_contains "the explanation on a console" "$(screen)" "unidad-ñ"
  check "missing configuration exit status" "$(wait_exit_status)" "1"
}

# kbdtable's report on a console shows its characters, not their UTF-8 bytes.
case_kbdtable_show() {
  start_session 100 30 "$(wine_command "'$KBDTABLE_BIN' show '$win_drive\\WINDOWS\\SYSTEM\\KBDSP.KBD'")"
  wait_for "Dead key 1"
  check_contains "kbdtable show on a console" "$(screen)" "a á     e é"
  check "kbdtable exit status" "$(wait_exit_status)" "0"
}

# The display and keyboard tests of the unit suite, which need a console.
case_unit_tests() {
  start_session 100 30 "$(wine_command "'$DEADKEYS_TESTS_BIN' --gtest_filter='RealConsoleTest.*' --gtest_brief=1 > '$E2E_TMP/console_tests.txt' 2>&1")"
  check "console tests" "$(wait_exit_status)" "0"
  # None may skip itself for want of a console.
  if ! grep -q "PASSED" "$E2E_TMP/console_tests.txt" || grep -q "SKIPPED" "$E2E_TMP/console_tests.txt"; then
    echo "FAIL the console tests did not all run:" >&2
    cat "$E2E_TMP/console_tests.txt" >&2
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

# Each case on a fresh copy of the sample drive.
run_case_named() {
  rm -rf "$drive"
  copy_sample_drive "$drive"
  cp "$layout" "$E2E_TMP/old.kbd"
  win_drive="$(windows_path "$drive")"
  "case_$1"
  t kill-server 2>/dev/null || true
}

e2e_cases_main "$@"
finish
