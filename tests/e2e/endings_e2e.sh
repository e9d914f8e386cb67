#!/usr/bin/env bash
# Every way a run can end, in a real terminal: the terminal's settings afterwards are those it
# had before (stty -g in the pane), the alternate screen is left and the cursor shown, the exit
# status tells how it ended, and the layout file is either as it was or exactly the rewritten
# file, with no staging file left beside it.
source "$(dirname "$0")/tmux_lib.sh"
source "$(dirname "$0")/cases_lib.sh"

system=WINDOWS/SYSTEM
layout_name=KBDSP.KBD

# The rewritten layout, as kbdtable apply writes it (the very bytes deadkeys writes, which the
# round-trip test holds it to), on a copy of its own.
new_layout() {
  local applied="$E2E_TMP/applied"
  if [ ! -d "$applied" ]; then
    copy_sample_drive "$applied"
    "${KBDTABLE_BIN:?}" apply "$applied/$system/KBDSP.TXT" "$applied/$system/$layout_name" >/dev/null
    if cmp -s "$applied/$system/$layout_name" "${DEADKEYS_SAMPLE_DIR:?}/$system/$layout_name"; then
      echo "FAIL the rewrite left the layout as it was: nothing to compare with" >&2
      exit 1
    fi
  fi
  echo "$applied/$system/$layout_name"
}

# How each case's copy of the drive is prepared (run inside WINDOWS/SYSTEM).
prepare_sample() { :; }
prepare_no_configuration() { rm KBDSP.TXT; }
prepare_wrong_signature() { printf 'XX' | dd of=KBDSP.KBD conv=notrunc status=none; }
# The Portuguese layout has its table one byte further on: the version question comes.
prepare_other_version() { cp KBDPO.KBD KBDSP.KBD; }
# A base line without its closing blank cannot match its line of results.
prepare_inconsistent_table() { LC_ALL=C sed -i '1s/ \r$/\r/' KBDSP.TXT; }

# A thousand bytes of type-ahead: letters, a lone lead byte, a cut character, a euro sign, a
# byte no character starts with, CSI as one byte; no control byte the terminal would act on
# while it still reads lines, and none that edits the reply.
burst_bytes() {
  local i
  for i in $(seq 1 77); do printf '%s ' 41 c3 28 e2 82 ac ff 9b 5b 7e c3 ad 20; done
}

# What is done to the running program, word by word: "prompt" and "question" wait for the
# keyboard prompt or the version question, "pause" for the completion screen; "key:X" types X
# and Enter; "ctrl-c" types Ctrl-C and Enter; "burst" types 1, a thousand bytes with invalid
# UTF-8 among them and Enter, at once and without waiting for the prompt; "signal:NAME" sends the signal with kill; "close" kills the
# window; "stopped" waits for the shell to tell that the program stopped and checks that its
# job lines are on the normal screen; "resume" brings it back with fg; "raw" checks that the
# terminal is in raw mode again.
act() {
  local step
  for step in $1; do
    case "$step" in
      prompt)
        wait_for "salir?" || return 1
        # Else the checks of the screen left afterwards would prove nothing.
        check "$name: alternate screen during the run" "$(t display-message -p -t e2e '#{alternate_on}')" 1
        ;;
      question) wait_for "seguir?" || return 1 ;;
      pause) wait_for "Esta pantalla debe cerrarse" || return 1 ;;
      key:*) t send-keys -t e2e -l "${step#key:}"; t send-keys -t e2e Enter ;;
      ctrl-c) t send-keys -t e2e C-c; t send-keys -t e2e Enter ;;
      burst) t send-keys -t e2e -H 31 $(burst_bytes); t send-keys -t e2e Enter ;;
      signal:*) kill -s "${step#signal:}" "$(cat "$case_dir/pid")" ;;
      close) t kill-window -t e2e ;;
      stopped)
        wait_for "Stopped" || return 1
        check "$name: normal screen while stopped" "$(t display-message -p -t e2e '#{alternate_on} #{cursor_flag}')" "0 1"
        ;;
      resume)
        t send-keys -t e2e -l "fg; $(end_of_line)"
        t send-keys -t e2e Enter
        ;;
      raw) check_contains "$name: raw mode again" "$(stty -a <"$(t display-message -p -t e2e '#{pane_tty}')")" "-icanon" ;;
      *) echo "unknown step $step" >&2; return 1 ;;
    esac
  done
}

# What the pane's shell does once the program has ended: note its status and the settings.
end_of_line() { echo "s=\$?; stty -g >'$case_dir/after'; echo \$s >'$case_dir/status'"; }

# How the program is started in the pane's shell: its input the terminal, the terminal with
# hangups ignored (as under nohup), an empty pipe with the terminal as its output, a terminal
# type that cannot show the screen, a window one row too small for it, a file-size limit below
# the layout's size, or as a job that will be stopped (its end is noted after the "resume" step
# instead). Its standard error goes to a file, to be compared with the explanation wanted.
start_line() {
  local how=$1 run term=xterm-256color
  [ "$how" = dumb_terminal ] && term=dumb
  run="TERM=$term sh -c 'echo \$\$ >\"\$0\"; exec \"\$@\"' '$case_dir/pid' '$DEADKEYS_BIN' --drive-c '$case_dir/drive' 2>'$case_dir/err'"
  case "$how" in
    terminal) ;;
    hangup_ignored) run="trap '' HUP; $run" ;;
    empty_pipe) run="true | $run" ;;
    dumb_terminal) ;;
    small_window) ;;
    size_limited) run="prlimit --fsize=100 env $run" ;;
    stopped_job) echo "stty -g >'$case_dir/before'; $run"; return ;;
  esac
  echo "stty -g >'$case_dir/before'; $run; $(end_of_line)"
}

# name | drive | started with | steps | exit status (- when the terminal is gone) | layout after
# | the first line on standard error, when it is checked
cases=(
  "reply 0|sample|terminal|prompt key:0|0|old"
  "Ctrl-C is a key: it reads as 0|sample|terminal|prompt ctrl-c|0|old"
  "update completed|sample|terminal|prompt key:1|0|new"
  "error trap|no_configuration|terminal|prompt key:1|1|old"
  "no screen for the terminal|sample|dumb_terminal||1|old|deadkeys: the terminal cannot show the program's screen: TERM is \"dumb\""
  "window one row short|sample|small_window||1|old|deadkeys: the terminal window is 80 x 23; the screen needs at least 80 x 24 (columns x rows)"
  "wrong signature|wrong_signature|terminal|prompt key:1|1|old"
  "other version refused|other_version|terminal|prompt key:1 question key:n|1|old"
  "inconsistent table|inconsistent_table|terminal|prompt key:1|1|old"
  "SIGTERM at the prompt|sample|terminal|prompt signal:TERM|143|old"
  "SIGHUP at the prompt|sample|terminal|prompt signal:HUP|129|old"
  "SIGQUIT at the prompt|sample|terminal|prompt signal:QUIT|131|old"
  "SIGTERM at the question|other_version|terminal|prompt key:1 question signal:TERM|143|old"
  "SIGHUP at the question|other_version|terminal|prompt key:1 question signal:HUP|129|old"
  "SIGQUIT at the question|other_version|terminal|prompt key:1 question signal:QUIT|131|old"
  "SIGTERM in the pause|sample|terminal|prompt key:1 pause signal:TERM|143|new"
  "SIGHUP in the pause|sample|terminal|prompt key:1 pause signal:HUP|129|new"
  "SIGQUIT in the pause|sample|terminal|prompt key:1 pause signal:QUIT|131|new"
  "SIGUSR1 at the prompt|sample|terminal|prompt signal:USR1|138|old"
  "a real-time signal in the pause|sample|terminal|prompt key:1 pause signal:RTMIN|$((128 + $(kill -l RTMIN)))|new"
  "a write over the file-size limit|sample|size_limited|prompt key:1|1|old"
  "stopped and continued at the prompt|sample|stopped_job|prompt signal:TSTP stopped resume prompt raw key:0|0|old"
  "terminal closed at the prompt|sample|terminal|prompt close|-|old"
  "terminal closed, hangups ignored|sample|hangup_ignored|prompt close|129|old"
  "a burst far over 255 bytes|sample|terminal|burst prompt|0|new"
  "end of input on a pipe|sample|empty_pipe||0|old"
)

# Waits until the file has been written, up to 10 seconds.
wait_file() {
  for _ in $(seq 1 200); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# Waits until the program has ended, up to 10 seconds.
wait_program_gone() {
  local pid
  pid="$(cat "$case_dir/pid" 2>/dev/null)" || return 1
  for _ in $(seq 1 200); do
    process_alive "$pid" || return 0
    sleep 0.05
  done
  return 1
}

fail() {
  echo "FAIL $name: $1" >&2
  E2E_FAILURES=$((E2E_FAILURES + 1))
}

# A program that did not end is ended here, so that a failing run leaves nothing behind.
end_program() {
  screen >&2 2>/dev/null || true
  kill -KILL "$(cat "$case_dir/pid" 2>/dev/null)" 2>/dev/null || true
}

run_case() {
  local rows=25
  [ "$started" = small_window ] && rows=23
  start_session 80 "$rows" "bash --norc --noprofile"
  t send-keys -t e2e -l "PS1='$ '; clear; echo shell-ready"
  t send-keys -t e2e Enter
  wait_for "shell-ready" >/dev/null
  t send-keys -t e2e -l "$(start_line "$started")"
  t send-keys -t e2e Enter
  wait_file "$case_dir/pid" || { fail "the program did not start"; return; }
  act "$steps" || { fail "the steps did not go through"; end_program; return; }

  if [ "$want_status" = - ]; then
    wait_program_gone || { fail "the program still runs"; end_program; }
    return
  fi
  if [[ " $steps " == *" close "* ]]; then  # no terminal left to check
    wait_file "$case_dir/status" || { fail "the program did not end"; end_program; return; }
    check "$name: exit status" "$(cat "$case_dir/status")" "$want_status"
    return
  fi
  wait_file "$case_dir/status" || { fail "the program did not end"; end_program; return; }
  check "$name: exit status" "$(cat "$case_dir/status")" "$want_status"
  check "$name: terminal settings" "$(cat "$case_dir/after")" "$(cat "$case_dir/before")"
  check "$name: alternate screen, cursor" "$(t display-message -p -t e2e '#{alternate_on} #{cursor_flag}')" "0 1"
  [ -z "$want_explanation" ] || check "$name: explanation" "$(head -n 1 "$case_dir/err")" "$want_explanation"
}

for entry in "${cases[@]}"; do E2E_CASES+=("$(case_name_of "${entry%%|*}")"); done

run_case_named() {
  local entry index=0
  for entry in "${cases[@]}"; do
    index=$((index + 1))
    [ "$(case_name_of "${entry%%|*}")" = "$1" ] && break
  done
  IFS='|' read -r name drive started steps want_status want_layout want_explanation <<<"$entry"
  case_dir="$E2E_TMP/case$index"
  mkdir -p "$case_dir"
  copy_sample_drive "$case_dir/drive"
  (cd "$case_dir/drive/$system" && "prepare_$drive")
  cp "$case_dir/drive/$system/$layout_name" "$case_dir/old.kbd"
  files_before="$(ls "$case_dir/drive/$system")"

  run_case
  t kill-server 2>/dev/null || true

  want_bytes="$case_dir/old.kbd"
  [ "$want_layout" = new ] && want_bytes="$(new_layout)"
  check "$name: layout file" "$(cmp "$case_dir/drive/$system/$layout_name" "$want_bytes" 2>&1 && echo "$want_layout")" "$want_layout"
  check "$name: files beside it" "$(ls "$case_dir/drive/$system")" "$files_before"
}

e2e_cases_main "$@"
finish
