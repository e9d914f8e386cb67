#!/usr/bin/env bash
# Drive C in a disk image, through the real programs: `printf '1\r' | deadkeys --drive-c c.img`
# on images that mkfs.fat made and mcopy filled with the sample drive writes the bytes the
# folder run writes, with its transcript and status, fsck.fat -n clean and every other file as
# it was (FAT12, FAT16, FAT32, a partitioned disk whose second partition stays byte for byte, a
# fixed VHD whose footer stays); kbdtable's commands on an image say what they say on the
# folder; an image in use, a qcow2 image and hostile images refused clearly and left unchanged.
source "$(dirname "$0")/cli_lib.sh"
source "$(dirname "$0")/cases_lib.sh"
export PATH="/usr/sbin:/sbin:$PATH" MTOOLS_SKIP_CHECK=1
E2E_CASES=(fat12 fat16 fat32 partitioned fixed_vhd local_time kbdtable refused chain_loop)
have_tools() {
  for tool in mkfs.fat fsck.fat mcopy mmd mdir mtype mshowfat qemu-img qemu-io; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is missing (dosfstools, mtools and qemu-utils)"
      return 1
    fi
  done
}
usage="usage: deadkeys [--drive-c PATH] [--help] [--version]"
sample="${DEADKEYS_SAMPLE_DIR:?}"
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check_same_file() { cmp -s "$2" "$3" || fail "$1"; }
sum() { sha256sum "$1" | cut -d' ' -f1; }

# The folder run that every image run must match, started when the case starts, so that its
# pause passes beside the image run's.
folder_layout="$tmp/drive/WINDOWS/SYSTEM/KBDSP.KBD"
start_folder_run() {
  cp -r "$sample" "$tmp/drive"
  (
    status=0
    printf '1\r' | "$DEADKEYS_BIN" --drive-c "$tmp/drive" >"$tmp/folder.txt" 2>"$tmp/folder.err" ||
      status=$?
    echo "$status" >"$tmp/folder.status"
  ) &
  folder_run=$!
}
folder_run_ended() {
  wait "$folder_run"
  [ "$(cat "$tmp/folder.status")" -eq 0 ] || fail "the folder run: $(cat "$tmp/folder.err")"
}

# fill IMAGE [VOLUME-OFFSET]: the sample drive and two files no update may touch.
printf 'long name beside the layouts\r\n' >"$tmp/long.txt"
printf '@echo off\r\n' >"$tmp/autoexec.bat"
fill() {
  local at="$1${2:+@@$2}"
  mmd -i "$at" ::WINDOWS ::WINDOWS/SYSTEM
  mcopy -i "$at" "$sample"/WINDOWS/SYSTEM/* ::WINDOWS/SYSTEM/
  mcopy -i "$at" "$tmp/long.txt" "::WINDOWS/SYSTEM/Notas del teclado espanol.txt"
  mcopy -i "$at" "$tmp/autoexec.bat" ::AUTOEXEC.BAT
}
# judge NAME IMAGE [VOLUME-OFFSET]: the folder run's layout, every other file as it was.
judge() {
  local name=$1 at="$2${3:+@@$3}"
  mtype -i "$at" ::WINDOWS/SYSTEM/KBDSP.KBD >"$tmp/got"
  check_same_file "$name: the layout is the folder run's" "$tmp/got" "$folder_layout"
  for file in KBDSP.TXT KBDPO.KBD KBDPO.TXT; do
    mtype -i "$at" "::WINDOWS/SYSTEM/$file" >"$tmp/got"
    check_same_file "$name: $file as it was" "$tmp/got" "$sample/WINDOWS/SYSTEM/$file"
  done
  mtype -i "$at" "::WINDOWS/SYSTEM/Notas del teclado espanol.txt" >"$tmp/got"
  check_same_file "$name: the long name beside" "$tmp/got" "$tmp/long.txt"
  mtype -i "$at" ::AUTOEXEC.BAT >"$tmp/got"
  check_same_file "$name: AUTOEXEC.BAT" "$tmp/got" "$tmp/autoexec.bat"
}
# update NAME IMAGE: the piped run, its transcript, status and word on standard error.
update() {
  local name=$1 image=$2
  printf '1\r' | "$DEADKEYS_BIN" --drive-c "$image" >"$tmp/image.txt" 2>"$tmp/image.err"
  local status=$?
  [ "$status" -eq 0 ] || fail "$name: status $status: $(cat "$tmp/image.err")"
  folder_run_ended
  check_same_file "$name: the transcript is the folder run's" "$tmp/image.txt" "$tmp/folder.txt"
  same "$name: standard error" "$tmp/image.err" "deadkeys: $image::/WINDOWS/SYSTEM/KBDSP.KBD: updated from $image::/WINDOWS/SYSTEM/KBDSP.TXT for the Spanish layout, 30 entries before and 55 after; to undo it: kbdtable undo --drive-c $image --keyboard 1"
}

# fat_image BITS KILOBYTES: an image of that FAT type and size, filled, as $tmp/fatBITS.img.
fat_image() {
  image="$tmp/fat$1.img"
  truncate -s "$2K" "$image"
  mkfs.fat --invariant -F "$1" "$image" >/dev/null
  fill "$image"
}

# The same update on FAT12, FAT16 and FAT32.
fat_case() {
  start_folder_run
  fat_image "$1" "$2"
  update "FAT$1" "$image"
  judge "FAT$1" "$image"
  fsck.fat -n "$image" >"$tmp/fsck.txt" 2>&1 || fail "FAT$1: fsck.fat: $(cat "$tmp/fsck.txt")"
  # The update undone with the command it named, and undone again: each layout byte for byte.
  "$KBDTABLE_BIN" undo --drive-c "$image" --keyboard 1 >/dev/null 2>"$tmp/undo.err" ||
    fail "FAT$1: undo: $(cat "$tmp/undo.err")"
  mtype -i "$image" ::WINDOWS/SYSTEM/KBDSP.KBD >"$tmp/got"
  check_same_file "FAT$1: undo gives the old layout back" "$tmp/got" "$sample/WINDOWS/SYSTEM/KBDSP.KBD"
  "$KBDTABLE_BIN" undo --drive-c "$image" --keyboard 1 >/dev/null 2>"$tmp/undo.err" ||
    fail "FAT$1: undo of the undo: $(cat "$tmp/undo.err")"
  judge "FAT$1 after two undos" "$image"
  fsck.fat -n "$image" >"$tmp/fsck.txt" 2>&1 || fail "FAT$1 after undo: fsck.fat: $(cat "$tmp/fsck.txt")"
  [ "$(stat -c %s "$image")" -eq $(($2 * 1024)) ] || fail "FAT$1: the image's size changed"
}
case_fat12() { fat_case 12 1440; }
case_fat16() { fat_case 16 16384; }
case_fat32() { fat_case 32 40960; }

byte() { printf "\\x$(printf %02x "$1")"; }
le32() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); byte $(($1 >> 16 & 255)); byte $(($1 >> 24)); }
mbr_entry() { # START SECTORS TYPE: one primary partition's entry
  head -c 4 /dev/zero
  byte "$3"
  head -c 3 /dev/zero
  le32 "$1"
  le32 "$2"
}

# A disk with an MBR: drive C is the first primary FAT partition; the MBR and the second
# partition stay byte for byte.
case_partitioned() {
  start_folder_run
  disk="$tmp/disk.img"
  truncate -s 40M "$disk"
  {
    head -c 446 /dev/zero
    mbr_entry 2048 32768 6
    mbr_entry 34816 32768 131
    head -c 32 /dev/zero
    printf '\x55\xaa'
  } | dd of="$disk" conv=notrunc status=none
  mkfs.fat --invariant -F 16 --offset=2048 "$disk" 16384 >/dev/null 2>&1
  head -c $((32768 * 512)) /dev/urandom | dd of="$disk" bs=512 seek=34816 conv=notrunc status=none
  fill "$disk" $((2048 * 512))
  cp "$disk" "$tmp/disk.before"
  update "partitioned" "$disk"
  judge "partitioned" "$disk" $((2048 * 512))
  cmp -s -n $((2048 * 512)) "$disk" "$tmp/disk.before" || fail "partitioned: the MBR or the gap after it changed"
  cmp -s -i $((34816 * 512)) "$disk" "$tmp/disk.before" || fail "partitioned: the second partition changed"
  dd if="$disk" of="$tmp/partition.img" bs=512 skip=2048 count=32768 status=none
  fsck.fat -n "$tmp/partition.img" >"$tmp/fsck.txt" 2>&1 || fail "partitioned: fsck.fat: $(cat "$tmp/fsck.txt")"
}

# A fixed VHD: a raw disk and its footer, which is never touched.
case_fixed_vhd() {
  start_folder_run
  truncate -s 16M "$tmp/raw.img"
  mkfs.fat --invariant -F 16 "$tmp/raw.img" >/dev/null
  fill "$tmp/raw.img"
  vhd="$tmp/c.vhd"
  qemu-img convert -f raw -O vpc -o subformat=fixed "$tmp/raw.img" "$vhd"
  size=$(stat -c %s "$vhd")
  tail -c 512 "$vhd" >"$tmp/footer.before"
  update "fixed VHD" "$vhd"
  tail -c 512 "$vhd" >"$tmp/footer.after"
  check_same_file "fixed VHD: the footer" "$tmp/footer.after" "$tmp/footer.before"
  [ "$(stat -c %s "$vhd")" -eq "$size" ] || fail "fixed VHD: the size changed"
  head -c $((size - 512)) "$vhd" >"$tmp/vhd-disk.img"
  judge "fixed VHD" "$tmp/vhd-disk.img"
  fsck.fat -n "$tmp/vhd-disk.img" >"$tmp/fsck.txt" 2>&1 || fail "fixed VHD: fsck.fat: $(cat "$tmp/fsck.txt")"
}

# The entry's time is the local time, as DOS keeps it (here nine hours east of UTC).
case_local_time() {
  image="$tmp/clock.img"
  truncate -s 1440K "$image"
  mkfs.fat --invariant -F 12 "$image" >/dev/null
  fill "$image"
  before=$(TZ=XXX-9 date +%-H:%M)
  printf '1\r' | TZ=XXX-9 "$DEADKEYS_BIN" --drive-c "$image" >/dev/null 2>&1
  after=$(TZ=XXX-9 date +%-H:%M)
  listed=$(mdir -i "$image" ::WINDOWS/SYSTEM | grep '^KBDSP    KBD')
  case "$listed" in
    *" $before "* | *" $after "*) ;;
    *) fail "the local time: '$listed', not $before or $after" ;;
  esac
}

# kbdtable on the image says what it says on the folder, with the image's paths.
case_kbdtable() {
  image="$tmp/kbdtable.img"
  truncate -s 1440K "$image"
  mkfs.fat --invariant -F 12 "$image" >/dev/null
  fill "$image"
  cp -r "$sample" "$tmp/kdrive"
  host="$tmp/kdrive/WINDOWS/SYSTEM"
  inside="$image::/WINDOWS/SYSTEM"
  readers=(
    "show|show --drive-c $image --keyboard 1|show $host/KBDSP.KBD"
    "export|export --drive-c $image --keyboard 2|export $host/KBDPO.KBD"
    "check|check --drive-c $image --keyboard 1|check $host/KBDSP.TXT $host/KBDSP.KBD"
    "card|card --title t --drive-c $image --keyboard 1|card --title t $host/KBDSP.KBD"
    "how-to-type|how-to-type ç --drive-c $image --keyboard 2|how-to-type ç $host/KBDPO.KBD"
  )
  before=$(sum "$image")
  for entry in "${readers[@]}"; do
    IFS='|' read -r name on_image on_host <<<"$entry"
    # shellcheck disable=SC2086 # the arguments are words
    SOURCE_DATE_EPOCH=0 "$KBDTABLE_BIN" $on_host >"$tmp/host.out" 2>&1
    host_status=$?
    # shellcheck disable=SC2086
    SOURCE_DATE_EPOCH=0 "$KBDTABLE_BIN" $on_image >"$tmp/image.out" 2>&1
    image_status=$?
    [ "$image_status" -eq "$host_status" ] || fail "kbdtable $name: status $image_status, on the folder $host_status"
    sed "s|$host|$inside|g" "$tmp/host.out" >"$tmp/host.renamed"
    check_same_file "kbdtable $name: what it says" "$tmp/image.out" "$tmp/host.renamed"
  done
  [ "$(sum "$image")" = "$before" ] || fail "kbdtable: a reader changed the image"
  cp "$sample/WINDOWS/SYSTEM/KBDPO.TXT" "$tmp/new.txt"
  expect "kbdtable apply" 0 "$KBDTABLE_BIN" apply --drive-c "$image" --keyboard 1 "$tmp/new.txt"
  "$KBDTABLE_BIN" apply --keyboard 1 "$tmp/new.txt" "$host/KBDSP.KBD" >/dev/null
  mtype -i "$image" ::WINDOWS/SYSTEM/KBDSP.KBD >"$tmp/got"
  check_same_file "kbdtable apply: the layout in the image" "$tmp/got" "$host/KBDSP.KBD"
  fsck.fat -n "$image" >"$tmp/fsck.txt" 2>&1 || fail "kbdtable apply: fsck.fat: $(cat "$tmp/fsck.txt")"
}

# Refused before anything is read or written, with the status and usage of any bad --drive-c,
# and left as they were.
case_refused() {
  fat_image 12 1440
  image="$tmp/held.img"
  cp "$tmp/fat12.img" "$image"
  before=$(sum "$image")
  qemu-io -f raw -c 'sleep 20000' "$image" &
  qemu=$!
  # Until qemu-io has opened it, the image is free. Its lock is waited for in /proc/locks,
  # taking none: qemu-io gives up on an image that a reader locks while it opens it.
  inode=$(stat -c %i "$image")
  for _ in $(seq 1 400); do
    grep -q ":$inode " /proc/locks && break
    sleep 0.05
  done
  expect "an image in use" 2 "$DEADKEYS_BIN" --drive-c "$image"
  same "an image in use: standard error" "$tmp/err" "deadkeys: --drive-c $image: the image is in use by another program, most likely the emulator or virtual machine that runs it: shut the emulated machine down first, then try again
$usage"
  expect "kbdtable on an image in use" 1 "$KBDTABLE_BIN" show --drive-c "$image" --keyboard 1
  kill "$qemu"
  wait "$qemu" 2>/dev/null
  [ "$(sum "$image")" = "$before" ] || fail "an image in use changed"

  qemu-img create -q -f qcow2 "$tmp/c.qcow2" 16M
  before=$(sum "$tmp/c.qcow2")
  expect "a qcow2 image" 2 "$DEADKEYS_BIN" --drive-c "$tmp/c.qcow2"
  same "a qcow2 image: standard error" "$tmp/err" "deadkeys: --drive-c $tmp/c.qcow2: a qcow2 image (QEMU), not a raw disk image: convert it first with qemu-img convert -O raw $tmp/c.qcow2 $tmp/c.img
$usage"
  [ "$(sum "$tmp/c.qcow2")" = "$before" ] || fail "the qcow2 image changed"

  # A boot sector that lies (no sectors in a cluster) is refused outright; a layout whose cluster
  # chain leads back to itself is refused when it is read, the structure named.
  cp "$tmp/fat12.img" "$tmp/lying.img"
  printf '\x00' | dd of="$tmp/lying.img" bs=1 seek=13 conv=notrunc status=none
  before=$(sum "$tmp/lying.img")
  expect "a lying boot sector" 2 "$DEADKEYS_BIN" --drive-c "$tmp/lying.img"
  grep -q "^deadkeys: --drive-c $tmp/lying.img: " "$tmp/err" || fail "a lying boot sector: $(cat "$tmp/err")"
  [ "$(sum "$tmp/lying.img")" = "$before" ] || fail "the lying image changed"
}

case_chain_loop() {
  image="$tmp/loop.img"
  truncate -s 1440K "$image"
  mkfs.fat --invariant -F 12 "$image" >/dev/null
  fill "$image"
  # The layout's first cluster, from its entry: its FAT12 entry made to point at itself.
  cluster=$(mshowfat -i "$image" ::WINDOWS/SYSTEM/KBDSP.KBD | sed 's/.*<\([0-9]*\).*/\1/')
  fat=$((512 + cluster * 3 / 2))
  old=$(od -An -tu2 -j "$fat" -N 2 "$image" | tr -d ' ')
  if [ $((cluster % 2)) -eq 0 ]; then value=$(((old & 0xF000) | cluster)); else value=$(((old & 0x000F) | cluster << 4)); fi
  for copy in 0 1; do
    at=$((fat + copy * 9 * 512))
    { byte $((value & 255)); byte $((value >> 8)); } | dd of="$image" bs=1 seek="$at" conv=notrunc status=none
  done
  before=$(sum "$image")
  printf '1\r' | "$DEADKEYS_BIN" --drive-c "$image" >"$tmp/out" 2>"$tmp/err"
  [ $? -eq 1 ] || fail "a layout chain in a loop: not status 1"
  same "a layout chain in a loop: the transcript's last line" <(tail -n 1 "$tmp/out") " 72           error no previsto"
  grep -q "^deadkeys: error 72 (medium or data error) on $image::/WINDOWS/SYSTEM/KBDSP.KBD: .*cluster chain of file \\\\WINDOWS\\\\SYSTEM\\\\KBDSP.KBD" "$tmp/err" || fail "a layout chain in a loop: $(cat "$tmp/err")"
  [ "$(sum "$image")" = "$before" ] || fail "the image with a loop changed"
}

run_case_named() {
  have_tools || exit 0
  "case_$1"
}

e2e_cases_main "$@"
[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures > 0))
