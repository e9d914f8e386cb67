// The image drive on a FAT12 image that mkfs.fat made: a replace of the file read only while it
// is still that file, a full fixed root folder as a full disk, and the clock's local time in
// the entries. (POSIX only: the judges are POSIX programs, and the time zone is set through the
// environment.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "services/files/image_drive.h"
#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/memory_block_device.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

const std::string kLayout = "c.img::/WINDOWS/SYSTEM/KBDSP.KBD";

class ImageDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MissingTools({"mkfs.fat", "fsck.fat", "mcopy", "mmd"});
    if (!missing.empty()) GTEST_SKIP() << "needs dosfstools and mtools; missing: " << missing;
    image_ = std::make_unique<ToolImage>(scratch_.root() / "c.img");
    image_->Format(kFatKinds[0].mkfs_options, kFatKinds[0].kilobytes);
    image_->MakeFolder("WINDOWS");
    image_->MakeFolder("WINDOWS/SYSTEM");
    image_->Put("WINDOWS/SYSTEM/KBDSP.KBD", "old layout");
    device_ = std::make_unique<MemoryBlockDevice>(image_->Bytes());
    FatStatus opened = ImageDrive::Open(std::make_unique<SharedBlockDevice>(*device_), "c.img",
                                        true, &drive_, [] { return kWhen; });
    ASSERT_TRUE(opened.ok()) << opened.reason;
  }

  ReplaceOutcome Replace(const std::string& path, const std::string& bytes, const ReadMark* read) {
    Drive::Handle handle = -1;
    ReplaceOutcome outcome;
    outcome.committed = drive_->BeginReplace(path, read, &handle);
    if (outcome.committed != kHostOk) return outcome;
    EXPECT_EQ(drive_->Write(handle, bytes), kHostOk);
    return drive_->CommitReplace(handle);
  }

  std::string Stored(const std::string& dos_path) {
    WriteHostFile(image_->path(), device_->Bytes());
    return image_->Get(dos_path);
  }

  static inline const DosTimestamp kWhen = MakeDosTimestamp(2024, 5, 17, 10, 30, 0);
  TempDrive scratch_;
  std::unique_ptr<ToolImage> image_;
  std::unique_ptr<MemoryBlockDevice> device_;
  std::unique_ptr<ImageDrive> drive_;
};

TEST_F(ImageDriveTest, OnlyTheFileReadIsReplacedAndOnlyIfItIsStillThatFile) {
  Drive::Handle handle = -1;
  ReadMark read;
  ASSERT_EQ(drive_->OpenRead(kLayout, Drive::Reading::kForUpdate, &handle, &read), kHostOk);
  ASSERT_EQ(drive_->Close(handle), kHostOk);
  EXPECT_EQ(read.where, kLayout);

  // Another writer of the same drive comes first: the replace of what was read is refused
  // and writes nothing.
  ReplaceOutcome first = Replace(kLayout, "another layout", nullptr);
  ASSERT_EQ(first.committed, kHostOk);
  int writes = device_->Writes();
  ReplaceOutcome stale = Replace(kLayout, "new layout", &read);
  EXPECT_EQ(stale.committed, kHostOk);
  EXPECT_TRUE(stale.changed);
  EXPECT_EQ(device_->Writes(), writes);
  EXPECT_EQ(Stored("WINDOWS/SYSTEM/KBDSP.KBD"), "another layout");

  // Read again, it is replaced.
  ASSERT_EQ(drive_->OpenRead(kLayout, Drive::Reading::kForUpdate, &handle, &read), kHostOk);
  ASSERT_EQ(drive_->Close(handle), kHostOk);
  ReplaceOutcome done = Replace(kLayout, "new layout", &read);
  EXPECT_EQ(done.committed, kHostOk);
  EXPECT_FALSE(done.changed);
  EXPECT_EQ(Stored("WINDOWS/SYSTEM/KBDSP.KBD"), "new layout");
  EXPECT_TRUE(drive_->SameFile(kLayout, "c.img::/WINDOWS/SYSTEM/KBDSP.KBD"));
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;
}

TEST_F(ImageDriveTest, AFullFixedRootFolderIsAFullDisk) {
  // mkfs.fat's floppy root holds 224 entries, the volume's label none.
  Drive::Handle handle = -1;
  int made = 0;
  HostStatus status = kHostOk;
  for (; made < 300 && status == kHostOk; ++made) {
    status = drive_->CreateEmpty("c.img::/F" + std::to_string(made) + ".TXT", &handle, nullptr);
    if (status == kHostOk) drive_->Close(handle);
  }
  EXPECT_EQ(status, kDiskFull);
  EXPECT_EQ(made, 224);  // 223 made beside WINDOWS, and the next refused
  FailureCause cause = drive_->LastFailureCause();
  EXPECT_EQ(cause.kind, FailureCause::Kind::kImageFault);
  EXPECT_EQ(cause.target, "the root folder is full: it holds all the 224 entries it has room for");
  WriteHostFile(image_->path(), device_->Bytes());
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;
}

TEST(LocalDosTimestampTest, IsTheLocalTimeAsDosKeepsIt) {
  const char* saved = std::getenv("TZ");
  std::string zone = saved ? saved : "";
  // Nine hours east of UTC, with no rule for summer time.
  setenv("TZ", "XXX-9", 1);
  tzset();
  std::time_t now = std::time(nullptr);
  DosTimestamp stamp = LocalDosTimestamp();
  if (saved) {
    setenv("TZ", zone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  std::time_t there = now + 9 * 3600;
  std::tm utc{};
  gmtime_r(&there, &utc);
  int minutes = (stamp.time >> 11) * 60 + ((stamp.time >> 5) & 0x3F);
  int expected = utc.tm_hour * 60 + utc.tm_min;
  // A minute may turn between the two looks at the clock.
  EXPECT_LE((minutes - expected + 24 * 60) % (24 * 60), 1) << minutes << " " << expected;
  EXPECT_EQ(stamp.date >> 9, utc.tm_year + 1900 - 1980);
}

}  // namespace
}  // namespace deadkeys
