#!/usr/bin/env bash
# Whole runs of deadkeys.exe and kbdtable.exe under wine against the POSIX build fed the same
# input on the same drive: the same transcript, exit status and files, byte for byte.
source "$(dirname "$0")/../e2e/tmux_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
: "${DEADKEYS_POSIX_BIN:?DEADKEYS_POSIX_BIN must name the POSIX build of deadkeys}"
: "${KBDTABLE_POSIX_BIN:?KBDTABLE_POSIX_BIN must name the POSIX build of kbdtable}"
: "${KBDTABLE_BIN:?KBDTABLE_BIN must name kbdtable.exe}"

system=WINDOWS/SYSTEM

# How each case changes the sample drive before both runs.
prepare() {
  local drive=$1 how=$2
  case "$how" in
    sample) ;;
    no-config) rm "$drive/$system/KBDSP.TXT" ;;
    no-layout) rm "$drive/$system/KBDSP.KBD" ;;
    read-only) chmod a-w "$drive/$system/KBDSP.KBD" ;;  # wine shows it as the read-only attribute
    unix-lines) printf 'aeiou \n\xe1\xe9\xed\xf3\xfa\n' > "$drive/$system/KBDSP.TXT" ;;
    moved-table) cp "$drive/$system/KBDSP.KBD" "$drive/$system/KBDPO.KBD" ;;  # starts at 435, not 436
    lower-case) mv "$drive/WINDOWS" "$drive/windows" ;;
    *) echo "unknown case $how" >&2; exit 2 ;;
  esac
}

# One case: the keys, how the drive is prepared, and a folder name (any language). Both runs
# start at once, in the background; compare_case looks at them once all have ended.
cases=()
run_case() {
  local name=$1 keys=$2 how=$3 folder=${4:-drive}
  local posix="$E2E_TMP/$name/posix/$folder" windows="$E2E_TMP/$name/windows/$folder"
  mkdir -p "$(dirname "$posix")" "$(dirname "$windows")"
  copy_sample_drive "$posix"
  copy_sample_drive "$windows"
  prepare "$posix" "$how"
  prepare "$windows" "$how"
  printf '%s\n' "$posix" "$windows" >"$E2E_TMP/$name/drives"
  (
    status=0
    printf '%b' "$keys" | "$DEADKEYS_POSIX_BIN" --drive-c "$posix" >"$E2E_TMP/$name/posix.txt" || status=$?
    echo "$status" >"$E2E_TMP/$name/posix.status"
  ) &
  (
    status=0
    printf '%b' "$keys" | wine_run "$DEADKEYS_BIN" --drive-c "$(windows_path "$windows")" \
      >"$E2E_TMP/$name/windows.txt" || status=$?
    echo "$status" >"$E2E_TMP/$name/windows.status"
  ) &
  cases+=("$name")
}

compare_case() {
  local name=$1 posix windows
  { read -r posix; read -r windows; } <"$E2E_TMP/$name/drives"
  check "$name: exit status" "$(cat "$E2E_TMP/$name/windows.status")" "$(cat "$E2E_TMP/$name/posix.status")"
  check "$name: transcript" "$(cmp "$E2E_TMP/$name/posix.txt" "$E2E_TMP/$name/windows.txt" && echo same)" "same"
  check "$name: files" "$(diff -r "$posix" "$windows" && echo same)" "same"
}

run_case spanish '1\n' sample
run_case portuguese '2\r\n' sample
run_case leave '0\n' sample
run_case again-then-leave '7\n&H0\n' sample
run_case end-of-input '' sample
run_case missing-config '1\n' no-config
run_case missing-layout '1\n' no-layout
run_case read-only '1\n' read-only
run_case one-line-config '1\n' unix-lines
run_case asked-yes '2\ns\n' moved-table
run_case asked-no '2\nS\n' moved-table
run_case lower-case-folders '1\n' lower-case
run_case folder-in-any-language '1\n' sample 'unidad-ñ-日本-Ελλάδα'
# A drive folder whose files lie beyond the classic 260-character limit of Windows paths.
run_case long-path '1\n' sample "$(printf 'x%.0s' {1..120})/$(printf 'y%.0s' {1..120})/drive"
# The drive as the current folder, the default; beside the others, as it pauses as they do.
current="$E2E_TMP/current"
copy_sample_drive "$current"
(
  status=0
  (cd "$current" && printf '1\n' | wine_run "$DEADKEYS_BIN" >/dev/null) || status=$?
  echo "$status" >"$E2E_TMP/current.status"
) &
wait
for name in "${cases[@]}"; do compare_case "$name"; done

# The same completed update gives the sample's expected layout, not just two equal ones.
check "spanish: the layout changed" \
  "$(cmp -s "$DEADKEYS_SAMPLE_DIR/$system/KBDSP.KBD" "$E2E_TMP/spanish/windows/drive/$system/KBDSP.KBD" || echo changed)" \
  "changed"
check "no stray line ends" "$(grep -c $'\r' "$E2E_TMP/spanish/windows.txt" || true)" "0"

check "current folder: exit status" "$(cat "$E2E_TMP/current.status")" "0"
check "current folder: layout" "$(cmp "$current/$system/KBDSP.KBD" "$E2E_TMP/spanish/windows/drive/$system/KBDSP.KBD" && echo same)" "same"

# kbdtable: every command, the export's CR LF bytes, and the same-file refusal.
layout="$E2E_TMP/spanish/posix/drive/$system/KBDSP.KBD"
config="$DEADKEYS_SAMPLE_DIR/$system/KBDSP.TXT"
# Runs both builds of a program with the same arguments (host paths in each host's form) and
# compares the exit status and standard output.
compare_program() {
  local name=$1 posix_bin=$2 windows_bin=$3
  shift 3
  local posix_status=0 windows_status=0 args=() arg
  "$posix_bin" "$@" >"$E2E_TMP/$name.posix.out" 2>"$E2E_TMP/$name.posix.err" </dev/null || posix_status=$?
  for arg in "$@"; do
    if [[ "$arg" == /* ]]; then args+=("$(windows_path "$arg")"); else args+=("$arg"); fi
  done
  wine_run "$windows_bin" "${args[@]}" >"$E2E_TMP/$name.windows.out" 2>"$E2E_TMP/$name.windows.err" </dev/null ||
    windows_status=$?
  check "$name: exit status" "$windows_status" "$posix_status"
  # The reports name the files as each host spells them.
  local windows_out posix_out
  windows_out="$(cat "$E2E_TMP/$name.windows.out")"
  posix_out="$(cat "$E2E_TMP/$name.posix.out")"
  for arg in "$@"; do
    if [[ "$arg" == /* ]]; then windows_out="${windows_out//"$(windows_path "$arg")"/"$arg"}"; fi
  done
  check "$name: output" "$windows_out" "$posix_out"
}
compare_kbdtable() { compare_program "kbdtable $1" "$KBDTABLE_POSIX_BIN" "$KBDTABLE_BIN" "${@:2}"; }
compare_kbdtable show show "$layout"
compare_kbdtable show-850 show --codepage 850 "$layout"
compare_kbdtable how-to-type how-to-type ç --drive-c "$DEADKEYS_SAMPLE_DIR" --keyboard 2
compare_kbdtable export export "$layout"
compare_kbdtable check check "$config" "$layout"
compare_kbdtable bad-command frobnicate
check "export keeps CR LF" "$(grep -c $'\r$' "$E2E_TMP/kbdtable export.windows.out")" "10"
check "export's bytes" "$(cmp "$E2E_TMP/kbdtable export.posix.out" "$E2E_TMP/kbdtable export.windows.out" && echo same)" "same"

# - is standard input or output on Windows too, through the standard handles.
status=0
wine_run "$KBDTABLE_BIN" check - <"$config" >"$E2E_TMP/check-stdin.out" 2>&1 || status=$?
check "check - : exit status" "$status" "0"
check "check - : its verdict" "$(cat "$E2E_TMP/check-stdin.out")" "-: no problems found (55 entries)"
status=0
cat "$layout" | wine_run "$KBDTABLE_BIN" export - -o - >"$E2E_TMP/export-dash.out" || status=$?
check "export - -o - : exit status" "$status" "0"
check "export - -o - : the export's bytes" "$(cmp "$E2E_TMP/export-dash.out" "$E2E_TMP/kbdtable export.posix.out" && echo same)" "same"

exported="$E2E_TMP/exported.txt"
wine_run "$KBDTABLE_BIN" export "$(windows_path "$layout")" -o "$(windows_path "$exported")"
check "export -o writes the same bytes" "$(cmp "$exported" "$E2E_TMP/kbdtable export.posix.out" && echo same)" "same"
cp "$layout" "$E2E_TMP/layout-before"
status=0
wine_run "$KBDTABLE_BIN" export "$(windows_path "$layout")" \
  -o "$(windows_path "$E2E_TMP/spanish/posix/drive/windows/system/kbdsp.kbd")" 2>/dev/null || status=$?
check "export over its own layout is refused" "$status" "1"
check "the layout is untouched" "$(cmp "$layout" "$E2E_TMP/layout-before" && echo same)" "same"

# The options of deadkeys.
compare_program "deadkeys --help" "$DEADKEYS_POSIX_BIN" "$DEADKEYS_BIN" --help
compare_program "deadkeys --version" "$DEADKEYS_POSIX_BIN" "$DEADKEYS_BIN" --version
compare_program "deadkeys --bogus" "$DEADKEYS_POSIX_BIN" "$DEADKEYS_BIN" --bogus
compare_program "deadkeys --drive-c missing" "$DEADKEYS_POSIX_BIN" "$DEADKEYS_BIN" --drive-c "$E2E_TMP/missing"

finish
