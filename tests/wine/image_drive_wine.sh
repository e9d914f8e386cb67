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
export PATH="/usr/sbin:/sbin:$PATH" MTOOLS_SKIP_CHECK=1
for tool in mkfs.fat fsck.fat mcopy mmd mtype; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing (dosfstools and mtools)"
    exit 0
  fi
done
sample="${DEADKEYS_SAMPLE_DIR:?}"
system=WINDOWS/SYSTEM

# The POSIX build on the sample folder: the bytes and the transcript every image run must give.
copy_sample_drive "$E2E_TMP/drive"
printf '1\r' | "$DEADKEYS_POSIX_BIN" --drive-c "$E2E_TMP/drive" >"$E2E_TMP/folder.txt"
same_file() { cmp -s "$1" "$2" && echo same; }

for kind in "12 1440" "16 16384" "32 40960"; do
  set -- $kind
  image="$E2E_TMP/fat$1.img"
  truncate -s "$2K" "$image"
  mkfs.fat --invariant -F "$1" "$image" >/dev/null
  mmd -i "$image" ::WINDOWS ::WINDOWS/SYSTEM
  mcopy -i "$image" "$sample/$system"/* ::WINDOWS/SYSTEM/
  mcopy -i "$image" "$sample/$system/KBDSP.TXT" "::WINDOWS/SYSTEM/Long name beside.txt"
  status=0
  printf '1\r' | wine_run "$DEADKEYS_BIN" --drive-c "$(windows_path "$image")" \
    >"$E2E_TMP/windows$1.txt" 2>"$E2E_TMP/windows$1.err" || status=$?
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
done

# kbdtable.exe reads the image as the POSIX build reads it; only the image's name differs.
image="$E2E_TMP/fat12.img"
"$KBDTABLE_POSIX_BIN" show --drive-c "$image" --keyboard 1 >"$E2E_TMP/show.posix"
wine_run "$KBDTABLE_BIN" show --drive-c "$(windows_path "$image")" --keyboard 1 \
  | tr -d '\r' >"$E2E_TMP/show.windows" || true
sed "s|^File:        .*::|File:        IMAGE::|" "$E2E_TMP/show.posix" >"$E2E_TMP/show.posix.named"
sed "s|^File:        .*::|File:        IMAGE::|" "$E2E_TMP/show.windows" >"$E2E_TMP/show.windows.named"
check "kbdtable show on the image" "$(same_file "$E2E_TMP/show.posix.named" "$E2E_TMP/show.windows.named")" "same"

# An image that a run holds, waiting at its question, is in use for a second run.
mkfifo "$E2E_TMP/keys"
wine_run "$DEADKEYS_BIN" --drive-c "$(windows_path "$image")" <"$E2E_TMP/keys" \
  >"$E2E_TMP/holding.txt" 2>&1 &
holder=$!
exec 3>"$E2E_TMP/keys"
for _ in $(seq 1 400); do
  grep -q "salir?" "$E2E_TMP/holding.txt" 2>/dev/null && break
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
[ "$E2E_FAILURES" -eq 0 ] || cat "$E2E_TMP"/windows*.err "$E2E_TMP"/fsck*.txt "$E2E_TMP/second.err" >&2

finish
