#!/usr/bin/env bash
# The Windows build's block device and FAT layer on images that mkfs.fat made, one of each FAT
# type: the unit suite's image test rewrites the layout file and creates another under wine,
# then mtools and fsck.fat judge the image.
source "$(dirname "$0")/../e2e/tmux_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
: "${DEADKEYS_TESTS_BIN:?DEADKEYS_TESTS_BIN must name the unit test suite}"
export PATH="/usr/sbin:/sbin:$PATH" MTOOLS_SKIP_CHECK=1
for tool in mkfs.fat fsck.fat mcopy mmd; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (dosfstools and mtools)"
    exit 0
  fi
done

layout="$E2E_TMP/layout.kbd"
printf 'DS layout bytes\001\002\003' >"$layout"
for kind in "12 1440" "16 16384" "32 40960"; do
  set -- $kind
  image="$E2E_TMP/fat$1.img"
  truncate -s "$2K" "$image"
  mkfs.fat --invariant -F "$1" "$image" >/dev/null
  mmd -i "$image" ::WINDOWS ::WINDOWS/SYSTEM
  mcopy -i "$image" "$layout" ::WINDOWS/SYSTEM/KBDSP.KBD
  mcopy -i "$image" "$layout" "::WINDOWS/SYSTEM/Long name beside.txt"
  DEADKEYS_FAT_IMAGE="$(windows_path "$image")" wine_run "$DEADKEYS_TESTS_BIN" \
    --gtest_filter='FatImageFileTest.*' --gtest_brief=1 >"$E2E_TMP/run$1.txt" 2>&1 || true
  check "FAT$1: the image test passed" "$(grep -c 'PASSED.*1 test' "$E2E_TMP/run$1.txt")" "1"
  check "FAT$1: the new layout" "$(mtype -i "$image" ::WINDOWS/SYSTEM/KBDSP.KBD | od -An -c)" \
    "$( (cat "$layout"; printf ' rewritten') | od -An -c)"
  check "FAT$1: the long name beside" "$(mtype -i "$image" "::WINDOWS/SYSTEM/Long name beside.txt" | od -An -c)" \
    "$(od -An -c <"$layout")"
  check_contains "FAT$1: the new empty file" "$(mdir -i "$image" ::WINDOWS/SYSTEM)" "KBDPO    KBD         0"
  check "FAT$1: fsck.fat" "$(fsck.fat -n "$image" >"$E2E_TMP/fsck$1.txt" 2>&1; echo $?)" "0"
  check "FAT$1: the image's size" "$(stat -c %s "$image")" "$(($2 * 1024))"
done
[ "$E2E_FAILURES" -eq 0 ] || cat "$E2E_TMP"/run*.txt "$E2E_TMP"/fsck*.txt >&2

finish
