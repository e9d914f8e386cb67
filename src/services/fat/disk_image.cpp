/*
 * Finds out whether an image is a raw disk with a FAT volume and where that volume lies.
 * RecogniseImage first rules out container formats by their opening bytes, then looks for a VHD
 * footer in the last sector, and only then reads the first sector as a boot sector or, failing
 * that, as a partition table. Refusals carry a message for the user, with a conversion command
 * where the disk sits in a container. The caller's DiskImage is written only on success.
 */
#include "services/fat/disk_image.h"

#include <array>
#include <string>

#include "services/fat/boot_sector.h"
#include "services/fat/byte_fields.h"
#include "services/text/error.h"
#include "services/text/hex.h"

namespace deadkeys {

namespace {

using Sector = std::array<char, kSectorSize>;

// A VHD footer: its cookie, the disk's size and the kind of disk.
constexpr std::string_view kVhdCookie = "conectix";
constexpr std::size_t kVhdDiskType = 60;
constexpr std::uint32_t kVhdFixed = 2;
constexpr std::uint32_t kVhdDynamic = 3;
constexpr std::uint32_t kVhdDifferencing = 4;

// The MBR's four primary entries, and the FAT partition types DOS reads.
constexpr std::size_t kPartitionTable = 446;
constexpr std::size_t kPartitionEntry = 16;
constexpr std::size_t kSignature = 510;
constexpr std::array<unsigned char, 6> kFatPartitionTypes = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E};
constexpr unsigned char kGptProtective = 0xEE;

// The formats that keep a disk in a container of their own, by what they start with.
struct Container {
  std::size_t offset;
  std::string_view magic;
  const char* name;
};
// The first match wins. Magics with bytes outside plain text are given with their length, because
// a view made from "QED\0" alone would stop before the zero byte.
constexpr Container kContainers[] = {
    {0, std::string_view("QFI\xfb", 4), "a qcow2 image (QEMU)"},
    {0, std::string_view("QED\0", 4), "a QED image (QEMU)"},
    {0x40, std::string_view("\x7f\x10\xda\xbe", 4), "a VDI image (VirtualBox)"},
    {0, "KDMV", "a VMDK image (VMware)"},
    {0, "COWD", "a VMDK image (VMware ESX)"},
    {0, "# Disk DescriptorFile", "a VMDK descriptor (VMware)"},
    {0, "vhdxfile", "a VHDX image (Hyper-V)"},
    {0, "conectix", "a dynamic VHD"},
    {0, "WithoutFreeSpace", "a Parallels image"},
    {0, "WithouFreSpacExt", "a Parallels image"},
    {0, "Bochs Virtual HD Image", "a Bochs image"},
};

// Does no bounds check: offset plus the magic's length has to stay within the 512 bytes of the
// sector.
bool StartsWith(const Sector& sector, std::size_t offset, std::string_view magic) {
  return std::string_view(sector.data() + offset, magic.size()) == magic;
}

// Quotes a name with any character outside the plain set, so that "my disk.vdi" stays one argument
// when the command is pasted into a shell.
std::string Quoted(std::string_view name) {
  bool plain = !name.empty() && name.find_first_not_of(
                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                    "0123456789._-+/\\:") == std::string_view::npos;
  return plain ? std::string(name) : "\"" + std::string(name) + "\"";
}

// The conversion to a raw image beside the original, named as the original with .img.
std::string Conversion(std::string_view image_name) {
  std::string raw(image_name);
  std::size_t dot = raw.find_last_of('.');
  std::size_t separator = raw.find_last_of("/\\");
  // Only a dot in the last path component starts an extension: in C:\vm.d\disk the dot comes
  // before the separator, so the name becomes C:\vm.d\disk.img.
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
    raw.resize(dot);
  }
  // Keeps the command from naming its own input as output: disk.vdi gives disk.img, but disk.img
  // gives disk-raw.img.
  raw += raw + ".img" == image_name ? "-raw.img" : ".img";
  return "qemu-img convert -O raw " + Quoted(image_name) + " " + Quoted(raw);
}

FatStatus InContainer(const std::string& what, std::string_view image_name) {
  return FatFailure(kDeviceFailure, what + ", not a raw disk image: convert it first with " +
                                        Conversion(image_name));
}

FatStatus Unrecognised(const std::string& why) {
  return FatFailure(kDeviceFailure, "not a disk image with a FAT volume: " + why);
}

// Takes the first entry with a FAT type and looks no further; entries of other types are collected
// only for the message when none is found.
FatStatus FromPartitionTable(const Sector& sector, std::uint64_t disk_bytes, DiskImage* image) {
  std::string found;
  for (int entry = 0; entry < 4; ++entry) {
    // An entry has its status at byte 0, its type at 4, its first sector at 8 and its sector count
    // at 12; the four start at 446, 462, 478 and 494.
    const char* fields = sector.data() + kPartitionTable + entry * kPartitionEntry;
    unsigned char status = static_cast<unsigned char>(fields[0]);
    unsigned char type = static_cast<unsigned char>(fields[4]);
    // An MBR marks an entry as inactive (0x00) or active (0x80). Another value means these bytes
    // are not a table, even with the signature in place.
    if (status != 0x00 && status != 0x80) {
      return Unrecognised("its first sector is neither a FAT boot sector nor a partition table");
    }
    if (type == kGptProtective) {
      return Unrecognised("its disk is partitioned with a GUID partition table, not an MBR");
    }
    if (type == 0) continue;
    std::string number = std::to_string(entry + 1);
    bool fat = false;
    for (unsigned char fat_type : kFatPartitionTypes) fat = fat || type == fat_type;
    if (!fat) {
      found += (found.empty() ? "" : ", ") + HexByte(type) + " in entry " + number;
      continue;
    }
    // Widened before multiplying: 0x800000 sectors are already 4 GiB, which 32 bits cannot hold.
    std::uint64_t start = std::uint64_t{Little32(fields + 8)} * kSectorSize;
    std::uint64_t length = std::uint64_t{Little32(fields + 12)} * kSectorSize;
    // The order matters: disk_bytes - start is reached only once start is known not to exceed it,
    // so it cannot wrap. A start of 0 would put the volume on top of the partition table itself.
    if (start == 0 || length == 0 || start > disk_bytes || length > disk_bytes - start) {
      return Unrecognised("partition " + number + " of its partition table lies outside the image");
    }
    image->volume_offset = start;
    image->volume_size = length;
    // Numbered from 1, like the entries in the messages.
    image->partition = entry + 1;
    return FatOk();
  }
  return Unrecognised(
      "its partition table holds no primary FAT partition (types 0x01, 0x04, "
      "0x06, 0x0B, 0x0C, 0x0E)" +
      (found.empty() ? std::string() : "; it holds " + found));
}

}  // namespace

FatStatus RecogniseImage(BlockDevice& device, std::string_view image_name, DiskImage* image) {
  std::uint64_t size = device.Size();
  // Both reads below need a full sector, and size - kSectorSize would wrap for a smaller image.
  if (size < kSectorSize) {
    return Unrecognised("it holds " + std::to_string(size) + " bytes, less than one sector");
  }
  Sector first;
  if (HostStatus status = device.ReadAt(0, first); status != kHostOk) {
    return FatFailure(status, "the image could not be read");
  }
  // Has to come before the footer check: a dynamic VHD keeps a copy of its footer at the start and
  // is already refused here.
  for (const auto& container : kContainers) {
    if (StartsWith(first, container.offset, container.magic)) {
      return InContainer(container.name, image_name);
    }
  }
  DiskImage found;
  std::uint64_t disk_bytes = size;
  // With a single sector, the first and the last would be the same one, leaving no disk in front
  // of a footer.
  if (size >= 2 * kSectorSize) {
    Sector last;
    if (HostStatus status = device.ReadAt(size - kSectorSize, last); status != kHostOk) {
      return FatFailure(status, "the image could not be read");
    }
    if (StartsWith(last, 0, kVhdCookie)) {
      std::uint32_t type = Big32(last.data() + kVhdDiskType);
      if (type == kVhdDynamic) return InContainer("a dynamic VHD", image_name);
      if (type == kVhdDifferencing) return InContainer("a differencing VHD", image_name);
      if (type != kVhdFixed) return InContainer("a VHD of an unknown kind", image_name);
      found.fixed_vhd = true;
      // Both paths below use this reduced size, so a partition that reaches into the footer is
      // refused.
      disk_bytes = size - kSectorSize;  // the footer is no part of the disk
    }
  }
  // Tested before the signature, because FAT boot sectors commonly end in 55 AA too and would
  // otherwise be read as a partition table. The volume is then the whole disk, and the offset and
  // partition number keep their defaults.
  if (LooksLikeBootSector(first)) {
    found.volume_size = disk_bytes;
  } else if (static_cast<unsigned char>(first[kSignature]) == 0x55 &&
             static_cast<unsigned char>(first[kSignature + 1]) == 0xAA) {
    if (FatStatus status = FromPartitionTable(first, disk_bytes, &found); !status.ok()) {
      return status;
    }
  } else {
    return Unrecognised("its first sector is neither a FAT boot sector nor a partition table");
  }
  *image = found;
  return FatOk();
}

// Gives only the wording; noticing that the image is in use is up to the caller.
std::string ImageInUseReason() {
  return "the image is in use by another program, most likely the emulator or virtual machine "
         "that runs it: shut the emulated machine down first, then try again";
}

}  // namespace deadkeys
