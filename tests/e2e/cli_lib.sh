# Helpers for the command-line tests that need no terminal: a scratch folder, a count of
# failures, and checks of a command's status and of a file's text. Sourced by *_cli_e2e.sh.
set -u
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# The history of the programs' rewrites goes to the scratch folder, never to the user's own.
export XDG_STATE_HOME="$tmp/state"
failures=0

# expect NAME STATUS COMMAND...: the command ends with that status.
expect() {
  local name=$1 wanted=$2
  shift 2
  "$@" >"$tmp/out" 2>"$tmp/err"
  local status=$?
  if [ "$status" -ne "$wanted" ]; then
    echo "FAIL: $name: status $status, wanted $wanted; stderr: $(cat "$tmp/err")"
    failures=$((failures + 1))
  fi
}
# same NAME FILE TEXT: the file holds exactly the text.
same() {
  if [ "$(cat "$2")" != "$3" ]; then
    echo "FAIL: $1:"
    diff <(printf '%s\n' "$3") "$2"
    failures=$((failures + 1))
  fi
}
