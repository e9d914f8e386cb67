// The FAT volume on images that mkfs.fat made and mtools filled, judged afterwards by mtools
// and fsck.fat: paths resolved as in a folder, a file created and replaced, and nothing else
// in the image changed. (POSIX only: the judges are POSIX programs.)
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "services/fat/fat_volume.h"
#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/memory_block_device.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

// One fixed time for the writes, so that a listing can be compared with it: mdir must show
// 2024-05-17 10:30 for the replaced file. A FAT entry stores seconds in steps of two, so 0 is kept
// exactly.
const DosTimestamp kWhen = MakeDosTimestamp(2024, 5, 17, 10, 30, 0);

// Bytes that depend on their position, wrapped to eight bits, so that a misplaced or repeated
// sector shows in a comparison. i * 7 alone repeats after 256 bytes and would make all sectors
// alike; i / 251 shifts them apart. With seed 'D', byte 0 is 'D' and byte 512 is 'D' + 3584 + 2,
// which wraps to 'F'.
std::string Pattern(std::size_t length, char seed) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
  return bytes;
}

// An image of each FAT type with the layout files of a Windows system, a long name beside
// them, and a read-only file; loaded into memory to be worked on and written back to be judged.
class FatVolumeTest : public testing::TestWithParam<FatKind> {
 protected:
  void SetUp() override {
    std::string missing = MissingTools({"mkfs.fat", "fsck.fat", "mcopy", "mmd", "mdir", "mattrib"});
    // A skip returns from SetUp and GoogleTest then leaves out the test body, so no body meets the
    // null image_ and volume_.
    if (!missing.empty()) GTEST_SKIP() << "needs dosfstools and mtools; missing: " << missing;
    image_ = std::make_unique<ToolImage>(drive_.root() / "c.img");
    image_->Format(GetParam().mkfs_options, GetParam().kilobytes);
    image_->MakeFolder("WINDOWS");
    image_->MakeFolder("WINDOWS/SYSTEM");
    image_->Put("WINDOWS/SYSTEM/KBDSP.KBD", layout_);
    image_->Put("WINDOWS/SYSTEM/KBDSP.TXT", config_);
    image_->Put("WINDOWS/SYSTEM/Notas del teclado espanol.txt", "long name");
    image_->Put("AUTOEXEC.BAT", "@echo off\r\n");
    image_->Put("WINDOWS/SYSTEM/FIXED.KBD", "fixed");
    image_->SetReadOnly("WINDOWS/SYSTEM/FIXED.KBD");
    // Taken after the tools' last change: MayChange and the sector comparison after a replace
    // measure against these bytes.
    before_ = image_->Bytes();
    Load(before_);
  }

  // The volume works on *device_, so it is dropped before the device under it is replaced. Changes
  // stay in the memory device; the image file keeps its old bytes until Store.
  void Load(const std::string& bytes) {
    volume_.reset();
    device_ = std::make_unique<MemoryBlockDevice>(bytes);
    FatStatus mounted = FatVolume::MountImage(*device_, "c.img", &volume_);
    ASSERT_TRUE(mounted.ok()) << mounted.reason;
  }

  // The image as the volume left it, for the judges.
  void Store() { WriteHostFile(image_->path(), device_->Bytes()); }

  // Checks the image file, not the memory device, so Store has to come first. Status 0 is asked
  // for: after a completed operation not even lost clusters are accepted.
  void ExpectCleanCheck() {
    ToolRun check = image_->Check();
    EXPECT_EQ(check.status, 0) << check.output;
  }

  // EXPECT and not ASSERT, since an ASSERT can only return from a void function. After a failure
  // the caller gets whatever Open left in the file and the test goes on.
  FatFile MustOpen(const std::string& path, FatAccess access = FatAccess::kReadWrite) {
    FatFile file;
    FatStatus opened = volume_->Open(path, access, &file);
    EXPECT_TRUE(opened.ok()) << opened.reason;
    return file;
  }

  std::string MustRead(const FatFile& file) {
    std::string bytes;
    // The count is an upper bound of 1 MiB, far above the largest file written here (9000 bytes),
    // so one call returns the whole file.
    FatStatus read = volume_->Read(file, 0, 1 << 20, &bytes);
    EXPECT_TRUE(read.ok()) << read.reason;
    return bytes;
  }

  // The sectors a replace of the file may write: the FSInfo sector, every FAT, the entry's
  // sector, and clusters that were free (in a fresh image, all zeros).
  bool MayChange(std::uint64_t sector) const {
    // A sector counts as free by its bytes in before_, not by the FAT, so the verdict stays the
    // same however far the volume has been changed. The old file's own bytes are not zeros and so
    // may not be overwritten. The caller sets entry_sector_ first.
    const FatGeometry& g = volume_->geometry();
    bool fat = sector >= g.reserved_sectors && sector < g.root_sector;
    // A fsinfo_sector of 0 means that the volume has none; without that test sector 0, the boot
    // sector, would pass as writable.
    bool fsinfo = g.fsinfo_sector != 0 && sector == g.fsinfo_sector;
    bool was_free = sector >= g.first_data_sector &&
                    before_.substr(sector * 512, 512).find_first_not_of('\0') == std::string::npos;
    return fat || fsinfo || was_free || sector == entry_sector_;
  }

  // Members are destroyed in reverse order: the volume goes before the device it works on, and the
  // image before the folder that holds its file.
  TempDrive drive_;
  std::unique_ptr<ToolImage> image_;
  std::unique_ptr<MemoryBlockDevice> device_;
  std::unique_ptr<FatVolume> volume_;
  std::string before_;
  std::uint64_t entry_sector_ = 0;
  // 700 bytes fill one sector and 188 bytes of a second, so reads have to cross a sector boundary
  // and stop inside a sector.
  const std::string layout_ = Pattern(700, 'D');
  // Bytes above 0x7F beside the ASCII ones: the file has to come through as raw bytes, with no
  // conversion of text.
  const std::string config_ = "aeiou \r\n\xa0\x82\xa1\xa2\xa3\r\n";
};

TEST_P(FatVolumeTest, ReadsWhatMtoolsWroteWhateverTheCase) {
  FatFile layout = MustOpen("\\windows\\System\\kbdsp.kbd", FatAccess::kRead);
  // The path handed back is the normal form: upper case, with backslashes and a leading one,
  // whatever the caller wrote. The open below also takes forward slashes and no leading separator.
  EXPECT_EQ(layout.path, "\\WINDOWS\\SYSTEM\\KBDSP.KBD");
  EXPECT_EQ(layout.size, layout_.size());
  EXPECT_EQ(MustRead(layout), layout_);
  EXPECT_EQ(MustRead(MustOpen("WINDOWS/SYSTEM/KBDSP.TXT", FatAccess::kRead)), config_);

  std::string middle;
  ASSERT_TRUE(volume_->Read(layout, 600, 50, &middle).ok());
  EXPECT_EQ(middle, layout_.substr(600, 50));
  std::string past_end;
  // A read across the end is no error: 50 bytes asked for at 690 of 700 give the last 10.
  ASSERT_TRUE(volume_->Read(layout, 690, 50, &past_end).ok());
  EXPECT_EQ(past_end, layout_.substr(690));
}

TEST_P(FatVolumeTest, ListsShortNamesOnly) {
  std::vector<std::string> names;
  ASSERT_TRUE(volume_->ListFolder("\\WINDOWS\\SYSTEM", &names).ok());
  std::set<std::string> listed(names.begin(), names.end());
  // The long name appears only as its short alias: spaces dropped, the first six characters in
  // upper case, then ~1. The folder's own "." and ".." entries are not listed either.
  EXPECT_EQ(listed, (std::set<std::string>{"KBDSP.KBD", "KBDSP.TXT", "NOTASD~1.TXT", "FIXED.KBD"}));
  ASSERT_TRUE(volume_->ListFolder("\\", &names).ok());
  // The same vector is passed again, so ListFolder has to replace its contents and not append to
  // them.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"WINDOWS", "AUTOEXEC.BAT"}));
}

TEST_P(FatVolumeTest, FailsAsAFolderDoes) {
  struct Case {
    const char* path;
    FatAccess access;
    HostStatus status;
  };
  // A missing or unusable folder on the way is kPathNotFound; a missing last name is
  // kFileNotFound. A long name counts as missing even where the file exists, because only short
  // names are matched. The read-only file is refused for writing alone.
  const Case cases[] = {
      {"\\WINDOWS\\NADA\\KBDSP.KBD", FatAccess::kRead, kPathNotFound},
      {"\\AUTOEXEC.BAT\\KBDSP.KBD", FatAccess::kRead, kPathNotFound},  // a file on the way
      {"\\WINDOWS\\SYSTEM\\KBDPO.KBD", FatAccess::kRead, kFileNotFound},
      {"\\WINDOWS\\SYSTEM\\KBDSPLONGNAME.KBD", FatAccess::kRead, kFileNotFound},
      {"\\WINDOWS\\SYSTEM\\Notas del teclado espanol.txt", FatAccess::kRead, kFileNotFound},
      {"\\WINDOWS\\SYSTEM", FatAccess::kRead, kAccessDenied},
      {"\\WINDOWS\\SYSTEM\\FIXED.KBD", FatAccess::kReadWrite, kAccessDenied},
      {"\\WINDOWS\\SYSTEM\\FIXED.KBD", FatAccess::kRead, kHostOk},
  };
  for (const Case& c : cases) {
    FatFile file;
    FatStatus status = volume_->Open(c.path, c.access, &file);
    EXPECT_EQ(status.status, c.status) << c.path << ": " << status.reason;
    // The reason is filled in exactly when the call failed, so callers can show it without further
    // checks.
    EXPECT_EQ(status.ok(), status.reason.empty()) << c.path;
  }
  std::vector<std::string> names;
  EXPECT_EQ(volume_->ListFolder("\\WINDOWS\\NADA", &names).status, kPathNotFound);
  EXPECT_EQ(volume_->ListFolder("\\AUTOEXEC.BAT", &names).status, kPathNotFound);
}

TEST_P(FatVolumeTest, ReplacesByCopyOnWriteAndChangesNothingElse) {
  FatFile layout = MustOpen("\\WINDOWS\\SYSTEM\\KBDSP.KBD");
  // entry_offset counts bytes from the start of the image; MayChange needs the sector that holds
  // the entry.
  entry_sector_ = layout.entry_offset / 512;
  // Longer than any of the types' clusters: the new file spans several.
  std::string grown = Pattern(9000, 'n');
  FatFile replaced;
  // Clears the record of the mount and the open, so that the counts below belong to Replace alone.
  device_->ForgetTouched();
  FatStatus status = volume_->Replace(layout, grown, kWhen, &replaced);
  ASSERT_TRUE(status.ok()) << status.reason;
  // The boot sector, the folders on the way and the FAT sectors of both chains: a few dozen
  // sectors, however large the volume.
  EXPECT_LE(device_->SectorsRead().size(), 64u);
  std::size_t data_written = 0;
  for (std::uint64_t sector : device_->SectorsWritten()) {
    EXPECT_TRUE(MayChange(sector)) << "sector " << sector << " was written";
    // The entry lies in the data area too, since SYSTEM is a subfolder stored in clusters; it is
    // left out to count only the file's own sectors.
    if (sector >= volume_->geometry().first_data_sector && sector != entry_sector_) ++data_written;
  }
  // 9000 bytes rounded up are 18 sectors: (9000 + 511) / 512. The unused rest of the last cluster
  // must not be written.
  EXPECT_EQ(data_written, (grown.size() + 511) / 512);
  EXPECT_EQ(replaced.size, grown.size());
  EXPECT_NE(replaced.first_cluster, layout.first_cluster);  // copy on write
  EXPECT_EQ(MustRead(replaced), grown);
  Store();
  EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/KBDSP.KBD"), grown);
  EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/KBDSP.TXT"), config_);
  EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/Notas del teclado espanol.txt"), "long name");
  std::string listing = image_->Dir("WINDOWS/SYSTEM");
  EXPECT_NE(listing.find("Notas del teclado espanol.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("2024-05-17  10:30"), std::string::npos) << listing;
  ExpectCleanCheck();
  std::string after = image_->Bytes();
  ASSERT_EQ(after.size(), before_.size());
  // The loop above judged the writes the device recorded; this one compares the stored image
  // sector by sector with the one from before.
  for (std::size_t sector = 0; sector < after.size() / 512; ++sector) {
    if (after.compare(sector * 512, 512, before_, sector * 512, 512) != 0) {
      EXPECT_TRUE(MayChange(sector)) << "sector " << sector << " changed";
    }
  }

  // Back to a smaller file, then to none at all, and to bytes again.
  for (const std::string& bytes : {std::string("tiny"), std::string(), layout_}) {
    // Opened anew each round, since Replace refuses a FatFile that no longer matches the entry on
    // the volume.
    FatFile current = MustOpen("\\WINDOWS\\SYSTEM\\KBDSP.KBD");
    status = volume_->Replace(current, bytes, kWhen, &replaced);
    ASSERT_TRUE(status.ok()) << status.reason;
    // An empty file owns no cluster and its entry holds 0, so both directions are covered: freeing
    // the whole chain, and starting one where there was none.
    EXPECT_EQ(replaced.first_cluster == 0, bytes.empty());
    Store();
    EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/KBDSP.KBD"), bytes);
    ExpectCleanCheck();
  }
}

TEST_P(FatVolumeTest, RefusesToReplaceAFileThatChangedSinceItWasRead) {
  FatFile layout = MustOpen("\\WINDOWS\\SYSTEM\\KBDSP.KBD");
  FatFile replaced;
  // The result goes to replaced, so layout still describes the file as it was before this write.
  ASSERT_TRUE(volume_->Replace(layout, "first", kWhen, &replaced).ok());
  std::string image = device_->Bytes();
  FatStatus stale = volume_->Replace(layout, "second", kWhen, &replaced);
  EXPECT_EQ(stale.status, kSystemFailure);
  EXPECT_NE(stale.reason.find("changed since it was read"), std::string::npos) << stale.reason;
  // The refusal comes before any change: the image equals the one after the first replace, byte
  // for byte.
  EXPECT_EQ(device_->Bytes(), image);
}

TEST_P(FatVolumeTest, CreatesAnEmptyFileInAFreeEntry) {
  FatFile created;
  FatStatus status = volume_->CreateEmpty("\\windows\\system\\kbdpo.kbd", kWhen, &created);
  ASSERT_TRUE(status.ok()) << status.reason;
  EXPECT_EQ(created.path, "\\WINDOWS\\SYSTEM\\KBDPO.KBD");
  EXPECT_EQ(created.size, 0u);
  FatFile opened = MustOpen("\\WINDOWS\\SYSTEM\\KBDPO.KBD");
  // The entry found by a fresh lookup has to be the one CreateEmpty reported.
  EXPECT_TRUE(opened.SameEntry(created));
  Store();
  EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/KBDPO.KBD"), "");
  ExpectCleanCheck();

  FatFile replaced;
  ASSERT_TRUE(volume_->Replace(opened, layout_, kWhen, &replaced).ok());
  Store();
  EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/KBDPO.KBD"), layout_);
  ExpectCleanCheck();

  struct Case {
    const char* path;
    HostStatus status;
  };
  // Creating is stricter than opening: a name that does not fit 8.3, here for its four-letter
  // extension, is kBadFileName, where Open reports kFileNotFound.
  const Case refused[] = {
      {"\\WINDOWS\\NADA\\KBDPO.KBD", kPathNotFound},
      {"\\WINDOWS\\SYSTEM\\LONGER.NAME", kBadFileName},
      {"\\WINDOWS\\SYSTEM", kAccessDenied},
  };
  std::string image = device_->Bytes();
  for (const Case& c : refused) {
    EXPECT_EQ(volume_->CreateEmpty(c.path, kWhen, &created).status, c.status) << c.path;
  }
  // One that exists already is kept as it is.
  ASSERT_TRUE(volume_->CreateEmpty("\\WINDOWS\\SYSTEM\\KBDSP.TXT", kWhen, &created).ok());
  EXPECT_EQ(created.size, config_.size());
  // Covers the refused calls and the existing file together. Not even the existing file's time is
  // set to kWhen, as that would change its entry.
  EXPECT_EQ(device_->Bytes(), image);
}

TEST_P(FatVolumeTest, GrowsAFullFolderByACluster) {
  const FatGeometry& g = volume_->geometry();
  // A folder entry takes 32 bytes, so a cluster of 512 bytes holds 16 and one of 2048 holds 64;
  // larger clusters are skipped.
  std::size_t entries_per_cluster = g.ClusterBytes() / 32;
  if (entries_per_cluster > 64) GTEST_SKIP() << "clusters too large to fill quickly";
  // New files until one takes a new cluster, which writes the FAT: the others write only
  // their folder's sector.
  int grown_at = -1;
  // The bound is inclusive: with 16 entries to a cluster up to 17 files are made, one more than
  // even an empty cluster could take.
  for (int i = 0; grown_at < 0 && i <= static_cast<int>(entries_per_cluster); ++i) {
    device_->ForgetTouched();
    FatFile created;
    FatStatus status = volume_->CreateEmpty("\\WINDOWS\\SYSTEM\\NEW" + std::to_string(i) + ".KBD",
                                            kWhen, &created);
    ASSERT_TRUE(status.ok()) << status.reason;
    for (std::uint64_t sector : device_->SectorsWritten()) {
      // A write between reserved_sectors and root_sector is a write to a FAT, the sign that the
      // folder's chain grew. Setting grown_at also ends the outer loop.
      if (sector >= g.reserved_sectors && sector < g.root_sector) grown_at = i;
    }
  }
  ASSERT_GE(grown_at, 0) << "the folder never grew";
  Store();
  ExpectCleanCheck();
  std::string listing = image_->Dir("WINDOWS/SYSTEM");
  for (int i = 0; i <= grown_at; ++i) {
    // The two spaces are part of mdir's padding of the name to eight columns; they keep NEW1 from
    // being found in NEW10.
    EXPECT_NE(listing.find("NEW" + std::to_string(i) + "  "), std::string::npos) << listing;
  }
}

// The kind's name becomes the suffix of each test's name, so it has to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, FatVolumeTest, testing::ValuesIn(kFatKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deadkeys
