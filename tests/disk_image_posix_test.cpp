// Images as emulators keep them, made by qemu-img and mkfs.fat: the containers refused and left
// as they were, a fixed VHD and a partitioned disk written only where drive C lies. (POSIX
// only: the tools that make and judge them are POSIX programs.)
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/fat/fat_volume.h"
#include "services/host/block_device.h"
#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

// The same file that PutLayoutTree makes as WINDOWS/SYSTEM/KBDSP.KBD, spelled the DOS way. If the
// two drift apart, ReplaceLayout stops at Open.
constexpr const char* kLayout = "\\WINDOWS\\SYSTEM\\KBDSP.KBD";
const DosTimestamp kWhen = MakeDosTimestamp(2024, 5, 17, 10, 30, 0);

// Needs an image that is already formatted. WINDOWS is made first because SYSTEM goes inside it.
void PutLayoutTree(ToolImage& image, const std::string& layout) {
  image.MakeFolder("WINDOWS");
  image.MakeFolder("WINDOWS/SYSTEM");
  image.Put("WINDOWS/SYSTEM/KBDSP.KBD", layout);
}

// Opens the image file as the program would and replaces its layout file.
FatStatus ReplaceLayout(const std::filesystem::path& path, const std::string& bytes,
                        DiskImage* found = nullptr) {
  // Declared before the volume and so destroyed after it: the device is still there while the
  // volume mounted on it goes away.
  BlockDeviceOpening opening = OpenImageFile(path.string(), true);
  if (opening.status != kHostOk) return FatFailure(opening.status, "cannot open the image");
  DiskImage image;
  // A refused container leaves the function here, before Mount or Replace gets at the device.
  FatStatus status = RecogniseImage(*opening.device, path.string(), &image);
  if (!status.ok()) return status;
  // Filled in before the mount, so the caller learns where the volume lies even if a later step
  // fails.
  if (found != nullptr) *found = image;
  std::unique_ptr<FatVolume> volume;
  if (status = FatVolume::Mount(*opening.device, image, &volume); !status.ok()) return status;
  FatFile file;
  if (status = volume->Open(kLayout, FatAccess::kReadWrite, &file); !status.ok()) return status;
  FatFile replaced;
  return volume->Replace(file, bytes, kWhen, &replaced);
}

class QemuImageTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MissingTools({"mkfs.fat", "fsck.fat", "mcopy", "mmd", "qemu-img"});
    // A skip in SetUp keeps the test body from running, so the tests can count on raw_ having been
    // made.
    if (!missing.empty())
      GTEST_SKIP() << "needs dosfstools, mtools and qemu-utils; missing: " << missing;
    ToolImage raw(raw_);
    // The size counts blocks of 1024 bytes: 1440 of them make 2880 sectors, a floppy without a
    // partition table.
    raw.Format("-F 12", 1440);
    PutLayoutTree(raw, "old layout");
  }

  TempDrive drive_;
  // Must stay below drive_, since members are initialised in the order of their declaration and
  // this path is built from drive_.
  std::filesystem::path raw_ = drive_.root() / "c.img";
};

TEST_F(QemuImageTest, ContainersAreRefusedWithTheirConversionAndLeftAsTheyWere) {
  struct Case {
    const char* format;
    const char* options;
    const char* named;
  };
  // The vpc format needs its subformat spelled out, because the fixed kind is accepted, as the
  // next test shows.
  const Case cases[] = {
      {"qcow2", "", "a qcow2 image"}, {"vdi", "", "a VDI image"},
      {"vmdk", "", "a VMDK image"},   {"vhdx", "", "a VHDX image"},
      {"qed", "", "a QED image"},     {"vpc", "-o subformat=dynamic", "a dynamic VHD"},
  };
  for (const Case& c : cases) {
    std::filesystem::path path = drive_.root() / (std::string("c.") + c.format);
    ToolRun made = RunTool(std::string("qemu-img convert -f raw -O ") + c.format + " " + c.options +
                           " " + ShellQuoted(raw_.string()) + " " + ShellQuoted(path.string()));
    ASSERT_EQ(made.status, 0) << made.output;
    // The whole file is kept, so that a changed byte anywhere in the container shows in the last
    // comparison.
    std::string before = ReadHostFile(path);
    FatStatus status = ReplaceLayout(path, "new layout");
    EXPECT_EQ(status.status, kDeviceFailure) << c.format << ": " << status.reason;
    EXPECT_NE(status.reason.find(c.named), std::string::npos) << status.reason;
    EXPECT_NE(status.reason.find("qemu-img convert -O raw " + path.string()), std::string::npos)
        << status.reason;
    EXPECT_EQ(ReadHostFile(path), before) << c.format;
  }
}

TEST_F(QemuImageTest, AFixedVhdIsWrittenAsItsRawDiskAndItsFooterIsLeftAlone) {
  std::filesystem::path vhd = drive_.root() / "c.vhd";
  ToolRun made = RunTool("qemu-img convert -f raw -O vpc -o subformat=fixed " +
                         ShellQuoted(raw_.string()) + " " + ShellQuoted(vhd.string()));
  ASSERT_EQ(made.status, 0) << made.output;
  std::string before = ReadHostFile(vhd);
  DiskImage image;
  FatStatus status = ReplaceLayout(vhd, "new layout", &image);
  ASSERT_TRUE(status.ok()) << status.reason;
  EXPECT_TRUE(image.fixed_vhd);
  std::string after = ReadHostFile(vhd);
  // An assertion, because footers cut from the ends of two files of different size would not lie
  // at the same offset.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(after.size() - 512), before.substr(before.size() - 512));

  // qemu-img reads the disk back out of the VHD: the judges see the new file in it.
  std::filesystem::path back = drive_.root() / "back.img";
  ToolRun converted = RunTool("qemu-img convert -f vpc -O raw " + ShellQuoted(vhd.string()) + " " +
                              ShellQuoted(back.string()));
  ASSERT_EQ(converted.status, 0) << converted.output;
  ToolImage judged(back);
  EXPECT_EQ(judged.Get("WINDOWS/SYSTEM/KBDSP.KBD"), "new layout");
  // The second Check runs only when the first one fails, since a streamed message is not evaluated
  // before that.
  EXPECT_EQ(judged.Check().status, 0) << judged.Check().output;
}

TEST(PartitionedImageTest, OnlyTheFirstFatPartitionIsWritten) {
  std::string missing = MissingTools({"mkfs.fat", "fsck.fat", "mcopy", "mmd"});
  if (!missing.empty()) GTEST_SKIP() << "needs dosfstools and mtools; missing: " << missing;
  TempDrive drive;
  std::filesystem::path path = drive.root() / "disk.img";
  // A Linux partition first, then two FAT ones: drive C is the first of these.
  constexpr std::uint32_t kLinux = 2048, kLinuxSectors = 8192;
  // In sectors: Linux takes 2048 to 10239, the FAT16 partition starts at 10240 and has 32768 (16
  // MiB), the FAT12 one starts at 43008, and the disk ends after 45888.
  constexpr std::uint32_t kFat16 = kLinux + kLinuxSectors, kFat16Sectors = 16 * 2048;
  constexpr std::uint32_t kFat12 = kFat16 + kFat16Sectors, kFat12Sectors = 2880;
  std::string disk(std::size_t{kFat12 + kFat12Sectors} * 512, '\0');
  // A pattern instead of zeros, so that zeros written into the Linux partition would show as a
  // change.
  for (std::size_t i = 0; i < kLinuxSectors * 512ull; ++i) {
    disk[kLinux * 512ull + i] = static_cast<char>(i * 31 + 7);
  }
  const std::uint32_t table[3][3] = {
      {0x83, kLinux, kLinuxSectors}, {0x06, kFat16, kFat16Sectors}, {0x01, kFat12, kFat12Sectors}};
  for (int entry = 0; entry < 3; ++entry) {
    // Entries are 16 bytes long from offset 446, so these three start at 446, 462 and 478. The
    // fourth stays zero and describes no partition.
    std::size_t at = 446 + 16 * entry;
    disk[at + 4] = static_cast<char>(table[entry][0]);
    PokeLittle(&disk, at + 8, 4, table[entry][1]);
    PokeLittle(&disk, at + 12, 4, table[entry][2]);
  }
  disk[510] = '\x55';
  disk[511] = '\xAA';
  // The whole disk goes to the host before the two volumes are formatted at their byte offsets
  // inside it; written afterwards, it would wipe them.
  WriteHostFile(path, disk);
  ToolImage c(path, kFat16 * 512ull);
  c.Format("-F 16", kFat16Sectors / 2);
  PutLayoutTree(c, "old layout");
  ToolImage d(path, kFat12 * 512ull);
  d.Format("-F 12", kFat12Sectors / 2);
  // Drive D holds the same path with other text, so a replacement in the wrong partition would
  // succeed and be caught only by the comparisons below.
  PutLayoutTree(d, "drive D's layout");
  // Taken after both volumes are filled, so that any difference later comes from ReplaceLayout.
  std::string before = ReadHostFile(path);

  DiskImage image;
  // 3000 bytes need six sectors where the old layout fitted in one, so the file has to grow.
  FatStatus status = ReplaceLayout(path, std::string(3000, 'n'), &image);
  ASSERT_TRUE(status.ok()) << status.reason;
  // Partitions count from 1, so the table's row 1, the FAT16 one, is reported as 2.
  EXPECT_EQ(image.partition, 2);
  std::string after = ReadHostFile(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, kFat16 * 512ull), before.substr(0, kFat16 * 512ull))
      << "the MBR or the Linux partition changed";
  EXPECT_EQ(after.substr(kFat12 * 512ull), before.substr(kFat12 * 512ull)) << "drive D changed";
  EXPECT_EQ(c.Get("WINDOWS/SYSTEM/KBDSP.KBD"), std::string(3000, 'n'));
  EXPECT_EQ(c.Check().status, 0) << c.Check().output;
}

}  // namespace
}  // namespace deadkeys
