#!/usr/bin/env bash
# Drive C in a disk image with the Windows programs under wine: `printf '1\r' | deadkeys.exe
# --drive-c c.img` on images that mkfs.fat made (FAT12, FAT16, FAT32) and mcopy filled with the
# sample drive writes what the POSIX build writes on the sample folder, with its transcript,
# fsck.fat clean and every other file as it was; kbdtable.exe reads the image as the POSIX
# build does; and an image that another run holds open is refused as in use.
source "$(dirname "$0")/../e2e/tmux_lib.sh"
source "$(dirname "$0")/wine_lib.sh"
: "${DEADKEYS_POSIX_BIN:?DEADKEYS_POSIX_BIN must name the POSIX build of deadkeys}"
: "${KBDTABLE_POSIX_BIN:?KBDTABLE_POSIX_BIN must name the POSIX build of kbdtable}"
: "${KBDTABLE_BIN:?KBDTABLE_BIN must name kbdtable.exe}"
source "$(dirname "$0")/../e2e/cases_lib.sh"
export PATH="/usr/sbin:/sbin:$PATH" MTOOLS_SKIP_CHECK=1
E2E_CASES=(fat12 fat16 fat32 kbdtable_show held_image)
have_tools() {
  for tool in mkfs.fat fsck.fat mcopy mmd mtype; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is missing (dosfstools and mtools)"
      return 1
    fi
  done
}
sample="${DEADKEYS_SAMPLE_DIR:?}"
system=WINDOWS/SYSTEM
same_file() { cmp -s "$1" "$2" && echo same; }

# make_image BITS KILOBYTES: a FAT image of the sample drive, and a long name beside its files.
make_image() {
  image="$E2E_TMP/fat$1.img"
  truncate -s "$2K" "$image"
  mkfs.fat --invariant -F "$1" "$image" >/dev/null
  mmd -i "$image" ::WINDOWS ::WINDOWS/SYSTEM
  mcopy -i "$image" "$sample/$system"/* ::WINDOWS/SYSTEM/
  mcopy -i "$image" "$sample/$system/KBDSP.TXT" "::WINDOWS/SYSTEM/Long name beside.txt"
}

# The update on FAT12, FAT16 and FAT32, beside the POSIX build on the sample folder (the
# bytes and the transcript the image run must give), whose pause passes beside its own.
fat_case() {
  copy_sample_drive "$E2E_TMP/drive"
  printf '1\r' | "$DEADKEYS_POSIX_BIN" --drive-c "$E2E_TMP/drive" >"$E2E_TMP/folder.txt" &
  local folder_run=$!
  make_image "$1" "$2"
  status=0
  printf '1\r' | wine_run "$DEADKEYS_BIN" --drive-c "$(windows_path "$image")" \
    >"$E2E_TMP/windows$1.txt" 2>"$E2E_TMP/windows$1.err" || status=$?
  wait "$folder_run"
  check "FAT$1: exit status" "$status" "0"
  check "FAT$1: the transcript" "$(same_file "$E2E_TMP/folder.txt" "$E2E_TMP/windows$1.txt")" "same"
  mtype -i "$image" ::WINDOWS/SYSTEM/KBDSP.KBD >"$E2E_TMP/layout$1"
  check "FAT$1: the layout" "$(same_file "$E2E_TMP/layout$1" "$E2E_TMP/drive/$system/KBDSP.KBD")" "same"
  for file in KBDSP.TXT KBDPO.KBD KBDPO.TXT "Long name beside.txt"; do
    mtype -i "$image" "::WINDOWS/SYSTEM/$file" >"$E2E_TMP/other"
    source_file="$sample/$system/$file"
    [ "$file" = "Long name beside.txt" ] && source_file="$sample/$system/KBDSP.TXT"
    check "FAT$1: $file as it was" "$(same_file "$E2E_TMP/other" "$source_file")" "same"
  done
  check "FAT$1: fsck.fat" "$(fsck.fat -n "$image" >"$E2E_TMP/fsck$1.txt" 2>&1; echo $?)" "0"
  check "FAT$1: the image's size" "$(stat -c %s "$image")" "$(($2 * 1024))"
}
case_fat12() { fat_case 12 1440; }
case_fat16() { fat_case 16 16384; }
case_fat32() { fat_case 32 40960; }

# kbdtable.exe reads the image as the POSIX build reads it; only the image's name differs.
case_kbdtable_show() {
  make_image 12 1440
  "$KBDTABLE_POSIX_BIN" show --drive-c "$image" --keyboard 1 >"$E2E_TMP/show.posix"
  wine_run "$KBDTABLE_BIN" show --drive-c "$(windows_path "$image")" --keyboard 1 \
    | tr -d '\r' >"$E2E_TMP/show.windows" || true
  sed "s|^File:        .*::|File:        IMAGE::|" "$E2E_TMP/show.posix" >"$E2E_TMP/show.posix.named"
  sed "s|^File:        .*::|File:        IMAGE::|" "$E2E_TMP/show.windows" >"$E2E_TMP/show.windows.named"
  check "kbdtable show on the image" "$(same_file "$E2E_TMP/show.posix.named" "$E2E_TMP/show.windows.named")" "same"
}

# An image that a run holds, waiting at its question, is in use for a second run.
case_held_image() {
  make_image 12 1440
  mkfifo "$E2E_TMP/keys"
  wine_run "$DEADKEYS_BIN" --drive-c "$(windows_path "$image")" <"$E2E_TMP/keys" \
    >"$E2E_TMP/holding.txt" 2>&1 &
  holder=$!
  exec 3>"$E2E_TMP/keys"
  # The rows before the question are written when it waits for the reply (the question's own
  # row only once it is answered).
  for _ in $(seq 1 400); do
    grep -q "mediante acentos" "$E2E_TMP/holding.txt" 2>/dev/null && break
    sleep 0.05
  done
  status=0
  wine_run "$DEADKEYS_BIN" --drive-c "$(windows_path "$image")" </dev/null >/dev/null \
    2>"$E2E_TMP/second.err" || status=$?
  check "a held image: exit status" "$status" "2"
  check_contains "a held image: the reason" "$(tr -d '\r' <"$E2E_TMP/second.err")" "the image is in use by another program"
  printf '0\r' >&3
  exec 3>&-
  wait "$holder" || true
}

run_case_named() {
  have_tools || exit 0
  "case_$1"
}

e2e_cases_main "$@"
[ "$E2E_FAILURES" -eq 0 ] || cat "$E2E_TMP"/windows*.err "$E2E_TMP"/fsck*.txt "$E2E_TMP/second.err" >&2 2>/dev/null || true
finish
