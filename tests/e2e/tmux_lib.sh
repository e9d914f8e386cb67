# Helpers for end-to-end runs in a real terminal: a tmux server of the test's own, an 80 x 25
# window without a status line, and ways to wait for and read what the pane shows.
# Sourced by the *_e2e.sh tests; DEADKEYS_BIN names the program.

set -euo pipefail

: "${DEADKEYS_BIN:?DEADKEYS_BIN must name the deadkeys binary}"
E2E_SOCKET="deadkeys-e2e-$$-${RANDOM}"
E2E_TMP="$(mktemp -d)"
E2E_FAILURES=0

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

# tmux with this test's own socket and no user configuration.
t() { tmux -u -L "$E2E_SOCKET" -f "$E2E_TMP/tmux.conf" "$@"; }

# Starts a session running the command (a shell string) in a window of the given size.
# The pane stays after the command ends, so its exit status can be read. The pane is kept
# alive for a second after the command, so that its last screen can be read first: tmux
# does not always keep what a dead pane showed.
start_session() {
  local width=$1 height=$2 command=$3
  printf 'set -g status off\nset -g remain-on-exit on\nset -g default-terminal "tmux-256color"\n' \
    > "$E2E_TMP/tmux.conf"
  t new-session -d -s e2e -x "$width" -y "$height" "$command; status=\$?; sleep 1; exit \$status"
}

screen() { t capture-pane -p -t e2e "$@"; }

# Waits until the pane shows the text (a fixed string), up to 10 seconds.
wait_for() {
  local text=$1
  for _ in $(seq 1 200); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for: $text" >&2
  screen >&2
  return 1
}

# Waits until the pane's command has ended and prints its exit status.
wait_exit_status() {
  for _ in $(seq 1 200); do
    if [ "$(t display-message -p -t e2e '#{pane_dead}')" = 1 ]; then
      t display-message -p -t e2e '#{pane_dead_status}'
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
