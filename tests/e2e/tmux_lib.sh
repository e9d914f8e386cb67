# Helpers for end-to-end runs in a real terminal: a tmux server of the test's own, an 80 x 25
# window without a status line, and ways to wait for and read what the pane shows.
# Sourced by the *_e2e.sh tests; DEADKEYS_BIN names the program.

set -euo pipefail

: "${DEADKEYS_BIN:?DEADKEYS_BIN must name the deadkeys binary}"
E2E_SOCKET="deadkeys-e2e-$$-${RANDOM}"
E2E_TMP="$(mktemp -d)"
E2E_FAILURES=0
# The history of the programs' rewrites goes to the scratch folder, never to the user's own;
# the panes inherit it from the server this script starts.
export XDG_STATE_HOME="$E2E_TMP/state"

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# tmux with this test's own socket and no user configuration.
t() { tmux -u -L "$E2E_SOCKET" -f "$E2E_TMP/tmux.conf" "$@"; }

# Whether a process still runs (a zombie nobody has reaped yet has ended too).
process_alive() {
  local state
  state="$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)" || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# kill-server returns before the server has gone: a session started at once may reach the
# dying server and fail with "server exited unexpectedly". So each start waits for the
# server of the one before to be gone, up to 5 seconds.
E2E_SERVER_PID=""
wait_server_gone() {
  [ -n "$E2E_SERVER_PID" ] || return 0
  for _ in $(seq 1 100); do
    process_alive "$E2E_SERVER_PID" || break
    sleep 0.05
  done
  E2E_SERVER_PID=""
}

# Starts a session running the command (a shell string) in a window of the given size. The
# command's exit status goes to a file: tmux can miss the end of a pane that ends while it is
# busy, and then never knows its status. The pane stays a second after the command (and then,
# dead, with remain-on-exit) so that its last screen can be read.
start_session() {
  local width=$1 height=$2 command=$3
  wait_server_gone
  printf 'set -g status off\nset -g remain-on-exit on\nset -g default-terminal "tmux-256color"\n' \
    > "$E2E_TMP/tmux.conf"
  rm -f "$E2E_TMP/exit_status"
  t new-session -d -s e2e -x "$width" -y "$height" \
    "$command; echo \$? > '$E2E_TMP/exit_status.tmp'; mv '$E2E_TMP/exit_status.tmp' '$E2E_TMP/exit_status'; sleep 1"
  E2E_SERVER_PID="$(t display-message -p '#{pid}')"
}

screen() { t capture-pane -p -t e2e "$@"; }

# Waits until the pane shows the text (a fixed string), up to 20 seconds.
wait_for() {
  local text=$1
  for _ in $(seq 1 400); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for: $text" >&2
  screen >&2
  return 1
}

# Waits until the session's command has ended and prints its exit status.
wait_exit_status() {
  for _ in $(seq 1 400); do
    if [ -f "$E2E_TMP/exit_status" ]; then
      cat "$E2E_TMP/exit_status"
      return 0
    fi
    sleep 0.05
  done
  echo "timed out waiting for the program to end" >&2
  return 1
}

# Row N (1-based) of the pane, trailing blanks removed.
row() { screen | sed -n "$1p" | sed 's/[[:space:]]*$//'; }

check() {
  local what=$1 got=$2 want=$3
  if [ "$got" != "$want" ]; then
    printf 'FAIL %s\n  got:  [%s]\n  want: [%s]\n' "$what" "$got" "$want" >&2
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

check_contains() {
  local what=$1 haystack=$2 needle=$3
  if ! grep -qF -- "$needle" <<<"$haystack"; then
    printf 'FAIL %s\n  missing: [%s]\n  in:\n%s\n' "$what" "$needle" "$haystack" >&2
    E2E_FAILURES=$((E2E_FAILURES + 1))
  fi
}

# A fresh copy of the bundled sample drive.
copy_sample_drive() {
  local into=$1
  cp -r "${DEADKEYS_SAMPLE_DIR:?}" "$into"
}

finish() {
  if [ "$E2E_FAILURES" -ne 0 ]; then
    echo "$E2E_FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}
