// Images that lie, made from sound ones that mkfs.fat and mtools made: each is refused with a
// reason that says what is wrong, before anything is written and without a read outside the
// image. (POSIX only: the sound images come from POSIX programs.)
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "services/fat/fat_volume.h"
#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/memory_block_device.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

constexpr const char* kLayout = "\\WINDOWS\\SYSTEM\\KBDSP.KBD";

// Where things are in the sound image, found by the volume itself.
struct Facts {
  // Read from the sound image before any lie is told, so the lies can aim at the real offsets and
  // clusters.
  FatGeometry g;
  FatFile layout;  // three clusters, one after the other
  FatFile windows;
  FatFile system;

  // Sets a cluster's entry in every FAT (FAT16 and FAT32 only).
  void SetFat(std::string* image, std::uint32_t cluster, std::uint32_t value) const {
    std::size_t width = g.type == FatType::kFat32 ? 4 : 2;
    // All copies get the same value, so the lie never shows as a difference between the FATs.
    for (std::uint32_t copy = 0; copy < g.fat_count; ++copy) {
      PokeLittle(image, g.FatOffset(copy) + cluster * width, width, value);
    }
  }
  // The low half of the number is at byte 26 of the folder entry. The high half, at byte 20, is
  // written on FAT32 only, as FAT16 has no cluster number that wide.
  void SetCluster(std::string* image, const FatFile& file, std::uint32_t cluster) const {
    PokeLittle(image, file.entry_offset + 26, 2, cluster & 0xFFFF);
    if (g.type == FatType::kFat32) PokeLittle(image, file.entry_offset + 20, 2, cluster >> 16);
  }
  // Changes only the size in the folder entry; the chain in the FAT stays as it was, so the two
  // disagree.
  void SetSize(std::string* image, const FatFile& file, std::uint32_t size) const {
    PokeLittle(image, file.entry_offset + 28, 4, size);
  }
};

// Shared by all cases of its FAT type and not changed by them: each case alters a copy of the
// bytes.
struct SoundImage {
  std::string bytes;
  Facts facts;
};

// One sound image per FAT type that the cases use, made once.
const SoundImage* MakeSound(const char* mkfs_options, std::uint64_t kilobytes) {
  TempDrive drive;
  ToolImage image(drive.root() / "c.img");
  image.Format(mkfs_options, kilobytes);
  image.MakeFolder("WINDOWS");
  image.MakeFolder("WINDOWS/SYSTEM");
  image.Put("WINDOWS/SYSTEM/KBDSP.KBD", std::string(1300, 'k'));  // three 512-byte clusters
  // Allocated to outlive this function: the suite keeps the pointer for all its cases and deletes
  // it at the end. The bytes are copied out here because the image file lies in the temporary
  // drive.
  auto* sound = new SoundImage{image.Bytes(), {}};
  MemoryBlockDevice device(sound->bytes);
  std::unique_ptr<FatVolume> volume;
  if (!FatVolume::MountImage(device, "c.img", &volume).ok()) return nullptr;
  sound->facts.g = volume->geometry();
  volume->Find(kLayout, &sound->facts.layout);
  volume->Find("\\WINDOWS", &sound->facts.windows);
  volume->Find("\\WINDOWS\\SYSTEM", &sound->facts.system);
  return sound;
}

// The lie is applied to a copy of the image that fat32 selects. Both the status and a piece of the
// reason must match, so a refusal on other grounds does not pass.
struct Case {
  const char* name;
  bool fat32;
  std::function<void(std::string*, const Facts&)> lie;
  HostStatus status;
  const char* reason;  // a part of the reason given
};

// Googletest finds this by the namespace of Case and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Contradictions and impossible values are kMediaError; kDeviceFailure is for the two layouts that
// are refused as such, 4096-byte sectors and FATs that are not mirrored.
const Case kCases[] = {
    {"ChainLoops", false,
     [](std::string* i, const Facts& f) {
       // The file's clusters follow one another, so first + 2 is its last; sending it back to the
       // first closes the ring.
       f.SetFat(i, f.layout.first_cluster + 2, f.layout.first_cluster);
     },
     kMediaError, "loops back to cluster"},
    {"ChainLeavesTheVolume", false,
     [](std::string* i, const Facts& f) { f.SetFat(i, f.layout.first_cluster + 1, 0xFFF0); },
     kMediaError, "to 65520, outside clusters 2 to"},
    {"ChainMeetsAFreeCluster", false,
     [](std::string* i, const Facts& f) { f.SetFat(i, f.layout.first_cluster + 1, 0); },
     kMediaError, "which the FAT marks free"},
    {"ChainMeetsABadCluster", false,
     [](std::string* i, const Facts& f) { f.SetFat(i, f.layout.first_cluster + 1, 0xFFF7); },
     kMediaError, "which the FAT marks bad"},
    {"FirstClusterOutOfRange", false,
     [](std::string* i, const Facts& f) { f.SetCluster(i, f.layout, 0xFFF0); }, kMediaError,
     "starts at cluster 65520, outside clusters 2 to"},
    {"SizeBeyondItsChain", false,
     [](std::string* i, const Facts& f) { f.SetSize(i, f.layout, 5000); }, kMediaError,
     "ends after 3 clusters, short of its 5000 bytes"},
    {"ChainBeyondItsSize", false,
     [](std::string* i, const Facts& f) { f.SetSize(i, f.layout, 100); }, kMediaError,
     "holds more than 1 cluster, all that its 100 bytes need"},
    {"SizeBeyondTheVolume", false,
     [](std::string* i, const Facts& f) { f.SetSize(i, f.layout, 0xFFFFFFFF); }, kMediaError,
     "more than the whole volume holds"},
    {"BytesWithoutACluster", false,
     [](std::string* i, const Facts& f) { f.SetCluster(i, f.layout, 0); }, kMediaError,
     "yet no cluster"},
    {"FileInItsFoldersCluster", false,
     [](std::string* i, const Facts& f) {
       // The file now claims the cluster that holds its own folder. The size drops to 100 bytes,
       // which one cluster covers, so that the length of the chain gives no other ground for
       // refusal.
       f.SetCluster(i, f.layout, f.system.first_cluster);
       f.SetSize(i, f.layout, 100);
     },
     kMediaError, "runs into cluster"},
    {"FolderLeadsBackUp", false,
     [](std::string* i, const Facts& f) { f.SetCluster(i, f.system, f.windows.first_cluster); },
     kMediaError, "leads back to a folder above it"},
    {"FolderLeadsToTheRoot", false,
     [](std::string* i, const Facts& f) { f.SetCluster(i, f.system, 0); }, kMediaError,
     "leads back to a folder above it"},
    {"FolderChainLoops", false,
     [](std::string* i, const Facts& f) {
       // The folder's first cluster names itself as the next one.
       f.SetFat(i, f.system.first_cluster, f.system.first_cluster);
     },
     kMediaError, "folder \\WINDOWS\\SYSTEM loops back to cluster"},
    {"MoreSectorsThanTheImage", false,
     [](std::string* i, const Facts&) {
       // The 16-bit sector count is cleared so that the 32-bit one at offset 32 is used. It claims
       // 1048576 sectors, while the 16 MB image has 32768 of 512 bytes.
       PokeLittle(i, 19, 2, 0);
       PokeLittle(i, 32, 4, 1 << 20);
     },
     kMediaError, "it counts 1048576 sectors, but the volume holds"},
    {"ThreeSectorsPerCluster", false, [](std::string* i, const Facts&) { PokeLittle(i, 13, 1, 3); },
     kMediaError, "3 sectors per cluster"},
    {"NoReservedSectors", false, [](std::string* i, const Facts&) { PokeLittle(i, 14, 2, 0); },
     kMediaError, "no reserved sectors"},
    {"NoFat", false, [](std::string* i, const Facts&) { PokeLittle(i, 16, 1, 0); }, kMediaError,
     "no FAT"},
    {"FatsTooSmall", false, [](std::string* i, const Facts&) { PokeLittle(i, 22, 2, 1); },
     kMediaError, "FATs too small"},
    {"NoRootFolder", false, [](std::string* i, const Facts&) { PokeLittle(i, 17, 2, 0); },
     kMediaError, "no root folder"},
    {"LargeSectors", false, [](std::string* i, const Facts&) { PokeLittle(i, 11, 2, 4096); },
     kDeviceFailure, "4096-byte sectors"},
    {"RootClusterOutOfRange", true,
     [](std::string* i, const Facts&) { PokeLittle(i, 44, 4, 0x0FFFFFF0); }, kMediaError,
     "its root folder starts at cluster 268435440"},
    {"FatsUnmirrored", true, [](std::string* i, const Facts&) { PokeLittle(i, 40, 2, 0x81); },
     kDeviceFailure, "only one of its FATs in use"},
    {"Fat32ChainLoops", true,
     [](std::string* i, const Facts& f) {
       // Here the second cluster leads back to the first, through FAT entries four bytes wide.
       f.SetFat(i, f.layout.first_cluster + 1, f.layout.first_cluster);
     },
     kMediaError, "loops back to cluster"},
};

class FatHostileTest : public testing::TestWithParam<Case> {
 protected:
  // Runs once, before the first case. If a tool is missing the pointers stay null, and each case
  // then skips itself.
  static void SetUpTestSuite() {
    if (!MissingTools({"mkfs.fat", "mcopy", "mmd"}).empty()) return;
    // The number of clusters decides the FAT type: at 512 bytes each, 16 MB gives about 32,000,
    // within FAT16's range, and 40 MB gives about 80,000, above the 65,525 that FAT32 needs.
    fat16_ = MakeSound("-F 16 -s 1", 16 * 1024);
    fat32_ = MakeSound("-F 32 -s 1", 40 * 1024);
  }
  static void TearDownTestSuite() {
    delete fat16_;
    delete fat32_;
    // Cleared so that a repeated run of the suite does not start with pointers to deleted images.
    fat16_ = fat32_ = nullptr;
  }

  static const SoundImage* fat16_;
  static const SoundImage* fat32_;
};

const SoundImage* FatHostileTest::fat16_ = nullptr;
const SoundImage* FatHostileTest::fat32_ = nullptr;

TEST_P(FatHostileTest, IsRefusedClearlyBeforeAnythingIsWritten) {
  const Case& c = GetParam();
  const SoundImage* sound = c.fat32 ? fat32_ : fat16_;
  if (sound == nullptr) GTEST_SKIP() << "needs mkfs.fat and mtools";
  // Copied, so that the lie does not reach the other cases.
  std::string bytes = sound->bytes;
  c.lie(&bytes, sound->facts);
  MemoryBlockDevice device(bytes);

  // The whole of a run's use of the layout file, up to the first refusal.
  std::unique_ptr<FatVolume> volume;
  FatStatus status = FatVolume::MountImage(device, "c.img", &volume);
  FatFile file;
  // Each step runs only if the one before succeeded, so status keeps the first refusal, whichever
  // step gave it.
  if (status.ok()) status = volume->Open(kLayout, FatAccess::kReadWrite, &file);
  std::string read;
  // Asks for a megabyte, far beyond the 1300 bytes of the file, so its whole chain is wanted.
  if (status.ok()) status = volume->Read(file, 0, 1 << 20, &read);
  FatFile replaced;
  if (status.ok())
    status = volume->Replace(file, "new", MakeDosTimestamp(2024, 1, 1, 0, 0, 0), &replaced);

  EXPECT_EQ(status.status, c.status) << status.reason;
  EXPECT_NE(status.reason.find(c.reason), std::string::npos) << status.reason;
  // A lie noticed only once Replace had begun to write would fail here, even with the right
  // reason.
  EXPECT_EQ(device.Writes(), 0);
  // Likewise, following a false number out of the image counts as a failure even if the refusal
  // comes afterwards.
  EXPECT_FALSE(device.WentPastTheEnd());
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Lies, FatHostileTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deadkeys
