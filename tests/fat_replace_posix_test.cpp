// A replace cut short at every step: a failure of each write and each flush in turn, and a
// crash after each write (every later write lost). The image must hold the old file or the new
// one whole, and fsck.fat may find at most clusters that no file holds. (POSIX only: the
// judges are POSIX programs.)
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/fat/fat_volume.h"
#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/memory_block_device.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

const DosTimestamp kWhen = MakeDosTimestamp(2024, 5, 17, 10, 30, 0);
constexpr const char* kLayout = "\\WINDOWS\\SYSTEM\\KBDSP.KBD";

enum class Fault { kFailedWrite, kFailedFlush, kCrash };

class FatReplaceFaultTest : public testing::TestWithParam<FatKind> {
 protected:
  void SetUp() override {
    std::string missing = MissingTools({"mkfs.fat", "fsck.fat", "mcopy", "mmd"});
    if (!missing.empty()) GTEST_SKIP() << "needs dosfstools and mtools; missing: " << missing;
    image_ = std::make_unique<ToolImage>(drive_.root() / "c.img");
    image_->Format(GetParam().mkfs_options, GetParam().kilobytes);
    image_->MakeFolder("WINDOWS");
    image_->MakeFolder("WINDOWS/SYSTEM");
    image_->Put("WINDOWS/SYSTEM/KBDSP.KBD", old_);
    image_->Put("WINDOWS/SYSTEM/KBDSP.TXT", "aeiou \r\n");
    before_ = image_->Bytes();
  }

  // Replaces the layout on a fresh copy of the image with the fault armed, and judges what the
  // image holds afterwards. Returns the replace's outcome.
  FatStatus ReplaceWith(Fault fault, int number, MemoryBlockDevice** used = nullptr) {
    device_ = std::make_unique<MemoryBlockDevice>(before_);
    std::unique_ptr<FatVolume> volume;
    FatStatus status = FatVolume::MountImage(*device_, "c.img", &volume);
    if (!status.ok()) return status;
    FatFile file;
    status = volume->Open(kLayout, FatAccess::kReadWrite, &file);
    if (!status.ok()) return status;
    switch (fault) {
      case Fault::kFailedWrite:
        device_->FailWrite(number);
        break;
      case Fault::kFailedFlush:
        device_->FailFlush(number);
        break;
      case Fault::kCrash:
        device_->CrashAfterWrites(number);
        break;
    }
    int writes = device_->Writes();
    int flushes = device_->Flushes();
    FatFile replaced;
    status = volume->Replace(file, new_, kWhen, &replaced);
    writes_ = device_->Writes() - writes;
    flushes_ = device_->Flushes() - flushes;
    if (used != nullptr) *used = device_.get();
    return status;
  }

  // The image after the fault: the old layout or the new one, the configuration as it was, and
  // at worst lost clusters. Returns whether it holds the new layout.
  bool JudgeImage(const std::string& what) {
    WriteHostFile(image_->path(), device_->Bytes());
    EXPECT_EQ(BeyondLostClusters(image_->Check()), "") << what;
    std::string layout = image_->Get("WINDOWS/SYSTEM/KBDSP.KBD");
    EXPECT_TRUE(layout == old_ || layout == new_) << what << ": " << layout.size() << " bytes";
    EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/KBDSP.TXT"), "aeiou \r\n") << what;
    return layout == new_;
  }

  TempDrive drive_;
  std::unique_ptr<ToolImage> image_;
  std::unique_ptr<MemoryBlockDevice> device_;
  std::string before_;
  int writes_ = 0;
  int flushes_ = 0;
  const std::string old_ = std::string(1500, 'o');
  const std::string new_ = std::string(5000, 'n');
};

TEST_P(FatReplaceFaultTest, AFailedWriteOrFlushStopsTheReplaceWithTheOldOrTheNewFile) {
  ASSERT_TRUE(ReplaceWith(Fault::kCrash, -1).ok());
  const int writes = writes_;
  const int flushes = flushes_;
  ASSERT_GE(writes, 5);  // bytes, two FATs, entry, two FATs, and more
  EXPECT_TRUE(JudgeImage("no fault"));
  EXPECT_EQ(BeyondLostClusters(image_->Check()), "");
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;

  for (int number = 1; number <= writes; ++number) {
    FatStatus status = ReplaceWith(Fault::kFailedWrite, number);
    EXPECT_EQ(status.status, kMediaError) << "write " << number;
    EXPECT_FALSE(status.reason.empty());
    EXPECT_EQ(writes_, number) << "nothing is written after the failed write";
    JudgeImage("failed write " + std::to_string(number));
  }
  for (int number = 1; number <= flushes; ++number) {
    FatStatus status = ReplaceWith(Fault::kFailedFlush, number);
    EXPECT_EQ(status.status, kMediaError) << "flush " << number;
    EXPECT_EQ(flushes_, number) << "nothing is flushed after the failed flush";
    JudgeImage("failed flush " + std::to_string(number));
  }
}

TEST_P(FatReplaceFaultTest, ACrashAfterAnyWriteLeavesTheOldOrTheNewFile) {
  ASSERT_TRUE(ReplaceWith(Fault::kCrash, -1).ok());
  const int writes = writes_;
  bool seen_new = false;
  for (int kept = 0; kept <= writes; ++kept) {
    ASSERT_TRUE(ReplaceWith(Fault::kCrash, kept).ok());
    bool is_new = JudgeImage("crash after write " + std::to_string(kept));
    EXPECT_FALSE(seen_new && !is_new) << "the old file came back after write " << kept;
    seen_new = seen_new || is_new;
  }
  EXPECT_TRUE(seen_new);
}

TEST_P(FatReplaceFaultTest, AVolumeGoesOnAfterAFailure) {
  MemoryBlockDevice* device = nullptr;
  ASSERT_FALSE(ReplaceWith(Fault::kFailedWrite, 3, &device).ok());
  // The image as the failure left it, mounted again and written anew.
  std::unique_ptr<FatVolume> volume;
  ASSERT_TRUE(FatVolume::MountImage(*device, "c.img", &volume).ok());
  FatFile file;
  ASSERT_TRUE(volume->Open(kLayout, FatAccess::kReadWrite, &file).ok());
  FatFile replaced;
  FatStatus status = volume->Replace(file, new_, kWhen, &replaced);
  ASSERT_TRUE(status.ok()) << status.reason;
  EXPECT_TRUE(JudgeImage("written again after a failure"));
}

TEST_P(FatReplaceFaultTest, NoRoomBesideTheOldFileWritesNothing) {
  MemoryBlockDevice device(before_);
  std::unique_ptr<FatVolume> volume;
  ASSERT_TRUE(FatVolume::MountImage(device, "c.img", &volume).ok());
  FatFile file;
  ASSERT_TRUE(volume->Open(kLayout, FatAccess::kReadWrite, &file).ok());
  const FatGeometry& g = volume->geometry();
  std::string too_big(std::size_t{g.cluster_count} * g.ClusterBytes(), 'b');
  FatFile replaced;
  FatStatus status = volume->Replace(file, too_big, kWhen, &replaced);
  EXPECT_EQ(status.status, kDiskFull);
  EXPECT_NE(status.reason.find("full"), std::string::npos) << status.reason;
  EXPECT_EQ(device.Writes(), 0);
}

// A new file with its bytes, cut short at every write or flush or by a crash after any write:
// there is no such file, or the whole one, and the files beside it are as they were.
TEST_P(FatReplaceFaultTest, ANewFileIsNoneOrWholeWhateverCutsItShort) {
  constexpr const char* kNew = "\\WINDOWS\\SYSTEM\\KBDPO.TXT";
  auto create = [&](Fault fault, int number, bool* committed) {
    device_ = std::make_unique<MemoryBlockDevice>(before_);
    std::unique_ptr<FatVolume> volume;
    EXPECT_TRUE(FatVolume::MountImage(*device_, "c.img", &volume).ok());
    if (fault == Fault::kFailedWrite) device_->FailWrite(number);
    if (fault == Fault::kFailedFlush) device_->FailFlush(number);
    if (fault == Fault::kCrash) device_->CrashAfterWrites(number);
    int writes = device_->Writes();
    FatFile created;
    FatStatus status = volume->CreateFile(kNew, new_, kWhen, &created, committed);
    writes_ = device_->Writes() - writes;
    return status;
  };
  // What the image holds of the new file, judged with the rest: none or the whole file.
  auto judge = [&](const std::string& what) {
    WriteHostFile(image_->path(), device_->Bytes());
    EXPECT_EQ(BeyondLostClusters(image_->Check()), "") << what;
    EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/KBDSP.KBD"), old_) << what;
    bool listed = image_->Dir("WINDOWS/SYSTEM").find("KBDPO    TXT") != std::string::npos;
    if (listed) {
      EXPECT_EQ(image_->Get("WINDOWS/SYSTEM/KBDPO.TXT"), new_) << what;
    }
    return listed;
  };
  bool committed = false;
  ASSERT_TRUE(create(Fault::kCrash, -1, &committed).ok());
  EXPECT_TRUE(committed);
  EXPECT_TRUE(judge("no fault"));
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;
  FatFile again;
  std::unique_ptr<FatVolume> volume;
  ASSERT_TRUE(FatVolume::MountImage(*device_, "c.img", &volume).ok());
  EXPECT_EQ(volume->CreateFile(kNew, "x", kWhen, &again).status, kFileExists);
  const int writes = writes_;
  bool seen = false;
  for (int number = 1; number <= writes; ++number) {
    std::string what = "failed write " + std::to_string(number);
    EXPECT_FALSE(create(Fault::kFailedWrite, number, &committed).ok()) << what;
    EXPECT_EQ(judge(what), committed) << what;
    what = "crash after write " + std::to_string(number - 1);
    EXPECT_TRUE(create(Fault::kCrash, number - 1, &committed).ok()) << what;
    bool listed = judge(what);
    EXPECT_FALSE(seen && !listed) << what << ": the file went away again";
    seen = seen || listed;
  }
  EXPECT_FALSE(seen && GetParam().name != std::string("FAT32"))
      << "the entry is the last write but for FAT32's free count";
  for (int number = 1; number <= 3; ++number) {
    std::string what = "failed flush " + std::to_string(number);
    EXPECT_FALSE(create(Fault::kFailedFlush, number, &committed).ok()) << what;
    judge(what);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FatReplaceFaultTest, testing::ValuesIn(kFatKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace deadkeys
