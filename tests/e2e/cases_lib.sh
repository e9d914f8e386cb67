# Independent cases of an end-to-end script, each one a test of its own, so that the cases'
# pauses and waits overlap instead of adding up. A script lists its cases in E2E_CASES (names of
# letters, digits and underscores), defines run_case_named NAME, and ends with e2e_cases_main:
#
#   SCRIPT --list   prints the names, one a line (the build registers a test for each)
#   SCRIPT NAME     runs that case
#   SCRIPT          runs every case, one after another
#
# run_case_named reports failures as the script's other checks do; the script's own finish (or
# e2e_cases_finish) gives the status.

E2E_CASES=()

# The name of a case from its description: "SIGTERM at the prompt" is sigterm_at_the_prompt.
case_name_of() {
  local name
  name=$(printf '%s' "$1" | tr 'A-Z' 'a-z' | tr -c 'a-z0-9' '_')
  name=${name//__/_}
  name=${name//__/_}
  name=${name%_}
  printf '%s' "${name#_}"
}

e2e_cases_main() {
  local name
  case "${1:-}" in
    --list)
      printf '%s\n' "${E2E_CASES[@]}"
      exit 0
      ;;
    "")
      for name in "${E2E_CASES[@]}"; do run_case_named "$name"; done
      ;;
    *)
      for name in "${E2E_CASES[@]}"; do
        if [ "$name" = "$1" ]; then
          run_case_named "$name"
          return
        fi
      done
      echo "no case named $1; the cases are: ${E2E_CASES[*]}" >&2
      exit 2
      ;;
  esac
}
