#!/usr/bin/env bash
# Makes the FAT target's seed corpus: images that mkfs.fat made and mtools filled with the
# sample drive's layout files, each packed to its sectors that hold something.
#
#   bash fuzz/make_fat_seeds.sh PACK_SPARSE_IMAGE
#
# PACK_SPARSE_IMAGE is the packer the fuzz build makes (build-fuzz/fuzz/pack_sparse_image).
# The seeds replace those in fuzz/corpus/fat_volume; names say what each image is.
set -euo pipefail
cd "$(dirname "$0")/.."
pack=${1:?"usage: make_fat_seeds.sh PACK_SPARSE_IMAGE"}
export PATH="/usr/sbin:/sbin:$PATH" MTOOLS_SKIP_CHECK=1
corpus=fuzz/corpus/fat_volume
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
system=sample/WINDOWS/SYSTEM

# An image of KILOBYTES made with OPTIONS, the layout files in WINDOWS\SYSTEM; $1 the image
# (mtools' name, which may carry an @@offset), $2 the options, $3 the kilobytes, then what to
# leave out or add: no-layout, read-only, long-name.
fill() {
  local image=$1 options=$2 kilobytes=$3
  shift 3
  local file=${image%@@*} offset=0
  [[ $image == *@@* ]] && offset=$((${image#*@@} / 512))
  [ -e "$file" ] || truncate -s "${kilobytes}K" "$file"
  mkfs.fat --invariant $options --offset="$offset" "$file" "$kilobytes" >/dev/null 2>&1
  mmd -i "$image" ::WINDOWS ::WINDOWS/SYSTEM
  mcopy -i "$image" "$system/KBDSP.TXT" ::WINDOWS/SYSTEM/KBDSP.TXT
  local extra
  for extra in "$@"; do
    case "$extra" in
      long-name) mcopy -i "$image" "$system/KBDPO.TXT" "::WINDOWS/SYSTEM/Notas del teclado.txt" ;;
      read-only) ;;
      no-layout) ;;
    esac
  done
  if [[ " $* " != *" no-layout "* ]]; then
    mcopy -i "$image" "$system/KBDSP.KBD" ::WINDOWS/SYSTEM/KBDSP.KBD
    [[ " $* " == *" read-only "* ]] && mattrib -i "$image" +r ::WINDOWS/SYSTEM/KBDSP.KBD
  fi
  return 0
}

seed() { "$pack" "$work/$1" >"$work/seeds/$1"; }

mkdir -p "$work/seeds"
for made in "fat12-floppy|-F 12|1440|long-name" "fat12-tiny-root|-F 12 -r 16|64|" \
  "fat12-no-layout|-F 12|1440|no-layout" "fat12-read-only|-F 12|1440|read-only" \
  "fat16-small|-F 16 -s 1|2200|long-name" "fat32|-F 32|40960|long-name"; do
  IFS='|' read -r name options kilobytes extra <<<"$made"
  fill "$work/$name" "$options" "$kilobytes" $extra
  seed "$name"
done

# A disk with an MBR: its first partition, FAT16, from sector 63.
truncate -s 2300K "$work/mbr-fat16"
printf '\x00\x00\x00\x00\x06\x00\x00\x00\x3f\x00\x00\x00\x30\x11\x00\x00' |
  dd of="$work/mbr-fat16" bs=1 seek=446 conv=notrunc status=none
printf '\x55\xaa' | dd of="$work/mbr-fat16" bs=1 seek=510 conv=notrunc status=none
fill "$work/mbr-fat16@@32256" "-F 16 -s 1" 2200
seed mbr-fat16

if command -v qemu-img >/dev/null; then
  qemu-img convert -f raw -O vpc -o subformat=fixed "$work/fat12-floppy" "$work/fixed-vhd"
  seed fixed-vhd
fi

rm -f "$corpus"/*
mkdir -p "$corpus"
cp "$work/seeds/"* "$corpus/"
ls -l "$corpus"
