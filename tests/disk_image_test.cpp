// Where drive C lies in an image, from what the image starts and ends with: a boot sector, a
// partition table, a VHD footer; and every other container refused with its conversion.
#include "services/fat/disk_image.h"

#include <gtest/gtest.h>

#include <string>

#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/memory_block_device.h"

namespace deadkeys {
namespace {

// 1 MiB, which is 2048 sectors of 512 bytes; the partition cases below are measured against this
// end.
constexpr std::uint64_t kDiskBytes = 1 << 20;

// A first sector that passes for a FAT boot sector.
std::string BootSector() {
  // Just the jump, the bytes per sector at offset 11 and the closing signature are set. That is
  // enough to be recognised, but the remaining fields are zero and describe no volume to mount.
  std::string sector(512, '\0');
  sector[0] = '\xEB';
  sector[1] = '\x3C';
  sector[2] = '\x90';
  PokeLittle(&sector, 11, 2, 512);
  sector[510] = '\x55';
  sector[511] = '\xAA';
  return sector;
}

// One primary entry of the table, with its place and length in sectors. A status left out is 0x00,
// not active.
struct Partition {
  int entry;  // 1 to 4
  unsigned type;
  std::uint32_t first_sector;
  std::uint32_t sectors;
  unsigned status = 0x00;
};

// Builds an MBR from the entries given; the others stay zero. Entry numbers must be 1 to 4, as
// they are turned into offsets unchecked: entry 1 lies at 446, entry 4 at 494.
std::string PartitionTable(std::initializer_list<Partition> partitions) {
  std::string sector(512, '\0');
  sector[0] = '\xFA';  // boot code, no jump
  for (const Partition& p : partitions) {
    std::size_t at = 446 + 16 * (p.entry - 1);
    sector[at] = static_cast<char>(p.status);
    sector[at + 4] = static_cast<char>(p.type);
    PokeLittle(&sector, at + 8, 4, p.first_sector);
    PokeLittle(&sector, at + 12, 4, p.sectors);
  }
  sector[510] = '\x55';
  sector[511] = '\xAA';
  return sector;
}

std::string VhdFooter(std::uint32_t disk_type) {
  std::string footer(512, '\0');
  footer.replace(0, 8, "conectix");
  // The type is stored with its highest byte first, unlike the little-endian fields of the
  // partition table: type 2 becomes 00 00 00 02 at offsets 60 to 63.
  for (int i = 0; i < 4; ++i) footer[60 + i] = static_cast<char>(disk_type >> (8 * (3 - i)));
  return footer;
}

// An image of kDiskBytes (plus what is put at its end), its first bytes given.
MemoryBlockDevice Image(const std::string& start, const std::string& end = "",
                        std::uint64_t size = kDiskBytes) {
  // What goes at the end is added to the size, so a footer lies behind the disk and takes nothing
  // from its 2048 sectors.
  MemoryBlockDevice device(size + end.size());
  device.WriteAt(0, start);
  // Skipped when there is nothing to put there, so the device counts one write without a footer
  // and two with one.
  if (!end.empty()) device.WriteAt(size, end);
  return device;
}

TEST(DiskImageTest, FindsTheVolume) {
  struct Case {
    const char* name;
    std::string start;
    std::string end;
    std::uint64_t offset;
    std::uint64_t size;
    int partition;
    bool fixed_vhd;
  };
  // Offsets and sizes are in bytes: first sector 63 gives 63 * 512 = 32256. In the third table
  // entries 1 and 2 are no FAT partitions, so entry 3 is taken and entry 4 is left alone. The last
  // partition ends at 48 + 2000 = 2048, exactly the disk's end, with the footer not counted.
  const Case cases[] = {
      {"a floppy or a partition alone", BootSector(), "", 0, kDiskBytes, 0, false},
      {"a fixed VHD", BootSector(), VhdFooter(2), 0, kDiskBytes, 0, true},
      {"the first partition of an MBR", PartitionTable({{1, 0x06, 63, 1000}}), "", 63 * 512,
       1000 * 512, 1, false},
      {"the first FAT partition, after another kind",
       PartitionTable(
           {{1, 0x83, 1, 100}, {2, 0x05, 101, 10}, {3, 0x0C, 200, 300, 0x80}, {4, 0x0B, 600, 300}}),
       "", 200 * 512, 300 * 512, 3, false},
      {"a partition up to the disk's end in a fixed VHD", PartitionTable({{1, 0x0E, 48, 2000}}),
       VhdFooter(2), 48 * 512, 2000 * 512, 1, true},
  };
  for (const Case& c : cases) {
    MemoryBlockDevice device = Image(c.start, c.end);
    DiskImage image;
    FatStatus status = RecogniseImage(device, "c.img", &image);
    ASSERT_TRUE(status.ok()) << c.name << ": " << status.reason;
    EXPECT_EQ(image.volume_offset, c.offset) << c.name;
    EXPECT_EQ(image.volume_size, c.size) << c.name;
    EXPECT_EQ(image.partition, c.partition) << c.name;
    EXPECT_EQ(image.fixed_vhd, c.fixed_vhd) << c.name;
    // Recognising an image must not write to it: the count has to be what Image left, one write,
    // or two with a footer.
    EXPECT_EQ(device.Writes(), 2 - (c.end.empty() ? 1 : 0)) << "only the test's own writes";
  }
}

TEST(DiskImageTest, RefusesWhatHoldsNoRawFatVolume) {
  // Overwrites as many bytes as the magic has, so the sector keeps its 512 bytes and the rest
  // stays zero.
  auto with_at = [](std::size_t offset, std::string magic) {
    std::string sector(512, '\0');
    return sector.replace(offset, magic.size(), magic);
  };
  struct Case {
    const char* name;
    std::string start;
    std::string end;
    std::string reason;
  };
  // The image is already called c.img, so the suggested output is c-raw.img and the command does
  // not write over its own input.
  const std::string convert = "convert it first with qemu-img convert -O raw c.img c-raw.img";
  // The differencing VHD starts with a good boot sector, so its footer alone gives it away. The
  // partition past the end would need 2000 + 100 = 2100 sectors of 2048. Sector 0 holds the table
  // itself, so no partition can start there. A status of 0x12 is neither 0x00 nor 0x80, and the
  // sector no longer passes for a table.
  const Case cases[] = {
      {"qcow2", with_at(0, "QFI\xfb"), "",
       "a qcow2 image (QEMU), not a raw disk image: " + convert},
      {"VDI", with_at(0x40, std::string("\x7f\x10\xda\xbe", 4)), "", "a VDI image (VirtualBox)"},
      {"VMDK", with_at(0, "KDMV"), "", "a VMDK image (VMware)"},
      {"VMDK descriptor", with_at(0, "# Disk DescriptorFile"), "", "a VMDK descriptor"},
      {"VHDX", with_at(0, "vhdxfile"), "", "a VHDX image (Hyper-V)"},
      {"dynamic VHD", VhdFooter(3), VhdFooter(3),
       "a dynamic VHD, not a raw disk image: " + convert},
      {"differencing VHD footer", BootSector(), VhdFooter(4), "a differencing VHD"},
      {"no boot sector and no table", std::string(512, '\0'), "",
       "not a disk image with a FAT volume: its first sector is neither a FAT boot sector nor a "
       "partition table"},
      {"an MBR of other kinds only", PartitionTable({{1, 0x83, 1, 100}, {2, 0x07, 200, 100}}), "",
       "holds no primary FAT partition (types 0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E); it holds 0x83 "
       "in entry 1, 0x07 in entry 2"},
      {"GPT", PartitionTable({{1, 0xEE, 1, 0xFFFFFFFF}}), "", "GUID partition table"},
      {"a partition past the end", PartitionTable({{1, 0x06, 2000, 100}}), "",
       "partition 1 of its partition table lies outside the image"},
      {"a partition that starts at 0", PartitionTable({{1, 0x06, 0, 100}}), "",
       "partition 1 of its partition table lies outside the image"},
      {"a table with a bad status", PartitionTable({{1, 0x06, 1, 100, 0x12}}), "",
       "neither a FAT boot sector nor a partition table"},
  };
  for (const Case& c : cases) {
    MemoryBlockDevice device = Image(c.start, c.end);
    DiskImage image;
    FatStatus status = RecogniseImage(device, "c.img", &image);
    EXPECT_EQ(status.status, kDeviceFailure) << c.name;
    EXPECT_NE(status.reason.find(c.reason), std::string::npos) << c.name << ": " << status.reason;
  }
  // With 100 bytes there is no whole first sector to look at, which is reported as a reason of its
  // own.
  MemoryBlockDevice tiny(std::string(100, '\0'));
  DiskImage image;
  EXPECT_NE(RecogniseImage(tiny, "c.img", &image).reason.find("less than one sector"),
            std::string::npos);
}

// The output takes the image's name with its extension replaced by .img. In /vm/dos.disk/c the dot
// belongs to the folder, so .img is added to the name instead. A path with a blank is put in
// quotes.
TEST(DiskImageTest, TheConversionNamesARawImageBesideTheOriginal) {
  struct Case {
    const char* image;
    const char* command;
  };
  const Case cases[] = {
      {"c.qcow2", "qemu-img convert -O raw c.qcow2 c.img"},
      {"/vm/dos.disk/c", "qemu-img convert -O raw /vm/dos.disk/c /vm/dos.disk/c.img"},
      {"C:\\VMs\\Win 95.vdi",
       "qemu-img convert -O raw \"C:\\VMs\\Win 95.vdi\" \"C:\\VMs\\Win 95.img\""},
  };
  for (const Case& c : cases) {
    // The same qcow2 magic serves for every name, even the .vdi one: the content decides the kind,
    // and the name goes into the command.
    MemoryBlockDevice device = Image(std::string("QFI\xfb", 4));
    DiskImage image;
    std::string reason = RecogniseImage(device, c.image, &image).reason;
    EXPECT_TRUE(reason.ends_with(c.command)) << reason;
  }
}

}  // namespace
}  // namespace deadkeys
