// Whole runs of deadkeys with drive C in a disk image that mkfs.fat made and mtools filled with
// the sample drive: the screens, the status and the layout's bytes those of the folder run,
// nothing else in the image changed; a failure at every write and flush, a crash after any
// write, and a kill of the process at any write or flush of a real image file, each leaving the
// old layout or the new one whole; and the failures a folder gives, worded for the image.
// (POSIX only: the judges are POSIX programs.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "run/ending_explanation.h"
#include "services/fat/fat_volume.h"
#include "services/files/image_drive.h"
#include "services/posix/terminal_posix.h"
#include "services/text/error.h"
#include "support/fat_tools.h"
#include "support/memory_block_device.h"
#include "support/run_fixture.h"
#include "support/sample_drive.h"

namespace deadkeys {
namespace {

const DosTimestamp kWhen = MakeDosTimestamp(2024, 5, 17, 10, 30, 0);
const std::string kImageLayout = "c.img::/WINDOWS/SYSTEM/KBDSP.KBD";
enum class Fault { kWrite, kFlush, kCrash };

class ImageRunTest : public RunFixture, public ::testing::WithParamInterface<FatKind> {
 protected:
  void SetUp() override {
    std::string missing = MissingTools({"mkfs.fat", "fsck.fat", "mcopy", "mmd", "mdir"});
    if (!missing.empty()) GTEST_SKIP() << "needs dosfstools and mtools; missing: " << missing;
    image_ = std::make_unique<ToolImage>(scratch_.root() / "c.img");
    image_->Format(Kind().mkfs_options, Kind().kilobytes);
    PutSampleDrive(*image_);
    before_ = image_->Bytes();
  }

  virtual const FatKind& Kind() const { return GetParam(); }
  void ExpectEveryFault(Fault fault);
  void ExpectEveryKill(int signal_number);

  // A run on the image held by device, drive C opened as the programs open an image.
  int RunOnImage(BlockDevice& device, const std::string& keys, bool writable = true) {
    std::unique_ptr<ImageDrive> image;
    FatStatus opened = ImageDrive::Open(std::make_unique<SharedBlockDevice>(device), "c.img",
                                        writable, &image, [] { return kWhen; });
    EXPECT_TRUE(opened.ok()) << opened.reason;
    if (!opened.ok()) return -1;
    FileServices files(*image, image->root(), "c.img");
    return RunOn(files, keys);
  }

  // What the run on a folder holding the sample drive shows and writes.
  struct Seen {
    int status = 0;
    std::vector<std::string> during_pause;
    std::vector<std::string> rows;
    std::string layout;
  };
  Seen SeenNow(int status, std::string layout) {
    return {status, rows_during_pause, Rows(), std::move(layout)};
  }
  Seen OnFolder(const std::string& keys, const std::string& layout) {
    for (const char* name : kSampleSystemFiles) {
      std::string relative = std::string("WINDOWS/SYSTEM/") + name;
      drive.Put(relative, testing::SampleFile(relative));
    }
    int status = Run(keys);
    return SeenNow(status, drive.Read(layout));
  }

  // The image as the device left it, judged: every file but the layout as it was, and at
  // worst clusters that no file holds. Returns the layout's bytes.
  std::string Judge(const MemoryBlockDevice& device, const std::string& what,
                    const std::string& layout = "WINDOWS/SYSTEM/KBDSP.KBD") {
    WriteHostFile(image_->path(), device.Bytes());
    return JudgeFile(what, layout);
  }
  std::string JudgeFile(const std::string& what,
                        const std::string& layout = "WINDOWS/SYSTEM/KBDSP.KBD") {
    EXPECT_EQ(BeyondLostClusters(image_->Check()), "") << what;
    for (const char* name : kSampleSystemFiles) {
      std::string relative = std::string("WINDOWS/SYSTEM/") + name;
      if (relative == layout) continue;
      EXPECT_EQ(image_->Get(relative), testing::SampleFile(relative)) << what << ": " << name;
    }
    for (const OtherFile& other : kOtherImageFiles) {
      EXPECT_EQ(image_->Get(other.dos_path), other.bytes) << what << ": " << other.dos_path;
    }
    return image_->Get(layout);
  }

  // The sectors an update may write: the FATs, the FSInfo sector, the layout's entry, and
  // sectors that were free (in a fresh image, all zeros).
  std::set<std::uint64_t> BeyondWhatMayChange(const MemoryBlockDevice& device) {
    MemoryBlockDevice before(before_);
    std::unique_ptr<FatVolume> volume;
    EXPECT_TRUE(FatVolume::MountImage(before, "c.img", &volume).ok());
    FatFile layout;
    EXPECT_TRUE(volume->Find("\\WINDOWS\\SYSTEM\\KBDSP.KBD", &layout).ok());
    const FatGeometry& g = volume->geometry();
    std::set<std::uint64_t> beyond;
    for (std::uint64_t sector : device.SectorsWritten()) {
      bool fat = sector >= g.reserved_sectors &&
                 sector < g.reserved_sectors + std::uint64_t{g.fat_count} * g.sectors_per_fat;
      bool fsinfo = g.fsinfo_sector != 0 && sector == g.fsinfo_sector;
      bool was_free =
          sector >= g.first_data_sector &&
          before_.substr(sector * 512, 512).find_first_not_of('\0') == std::string::npos;
      if (!fat && !fsinfo && !was_free && sector != layout.entry_offset / 512) {
        beyond.insert(sector);
      }
    }
    return beyond;
  }

  TempDrive scratch_;
  std::unique_ptr<ToolImage> image_;
  std::string before_;
};

TEST_P(ImageRunTest, AnUpdateWritesWhatTheFolderRunWritesAndNothingElse) {
  struct Case {
    const char* keys;
    const char* layout;
    const char* said;
  } cases[] = {
      {"1\r", "WINDOWS/SYSTEM/KBDSP.KBD",
       "KBDSP.KBD: updated from c.img::/WINDOWS/SYSTEM/KBDSP.TXT"},
      {"2\r", "WINDOWS/SYSTEM/KBDPO.KBD",
       "KBDPO.KBD: updated from c.img::/WINDOWS/SYSTEM/KBDPO.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Seen folder = OnFolder(c.keys, c.layout);
    ASSERT_EQ(folder.status, 0);
    ASSERT_NE(folder.layout, testing::SampleFile(c.layout));

    MemoryBlockDevice device(before_);
    Seen image = SeenNow(RunOnImage(device, c.keys), "");
    EXPECT_EQ(image.status, folder.status);
    EXPECT_EQ(image.during_pause, folder.during_pause);
    EXPECT_EQ(image.rows, folder.rows);
    std::vector<std::string> explained = ExplainEnding(ending);
    ASSERT_EQ(explained.size(), 1u);
    EXPECT_NE(explained[0].find(std::string("deadkeys: c.img::/WINDOWS/SYSTEM/") + c.said),
              std::string::npos)
        << explained[0];
    EXPECT_EQ(BeyondWhatMayChange(device), std::set<std::uint64_t>{});
    EXPECT_EQ(device.Bytes().size(), before_.size());

    EXPECT_EQ(Judge(device, c.keys, c.layout), folder.layout);
    ToolRun check = image_->Check();
    EXPECT_EQ(check.status, 0) << check.output;
    // The time written is the clock's, as DOS keeps it.
    EXPECT_NE(image_->Dir("WINDOWS/SYSTEM").find("2024-05-17  10:30"), std::string::npos)
        << image_->Dir("WINDOWS/SYSTEM");
  }
}

// A failure of each write in turn, of each flush, or a crash after each write: three tests,
// so that they run side by side.
void ImageRunTest::ExpectEveryFault(Fault fault) {
  const std::string old_layout = testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD");
  MemoryBlockDevice counted(before_);
  ASSERT_EQ(RunOnImage(counted, "1\r"), 0);
  const std::string new_layout = Judge(counted, "no fault");
  const int writes = counted.Writes();
  const int flushes = counted.Flushes();
  ASSERT_GE(writes, 4);

  struct Round {
    Fault fault;
    int count;
    const char* name;
  } rounds[] = {{Fault::kWrite, writes, "failed write "},
                {Fault::kFlush, flushes, "failed flush "},
                {Fault::kCrash, writes, "crash after write "}};
  for (const Round& round : rounds) {
    if (round.fault != fault) continue;
    bool seen_new = false;
    for (int number = round.fault == Fault::kCrash ? 0 : 1; number <= round.count; ++number) {
      std::string what = round.name + std::to_string(number);
      MemoryBlockDevice device(before_);
      if (round.fault == Fault::kWrite) device.FailWrite(number);
      if (round.fault == Fault::kFlush) device.FailFlush(number);
      if (round.fault == Fault::kCrash) device.CrashAfterWrites(number);
      int status = RunOnImage(device, "1\r");
      std::string layout = Judge(device, what);
      ASSERT_TRUE(layout == old_layout || layout == new_layout) << what;
      bool is_new = layout == new_layout;
      EXPECT_FALSE(seen_new && !is_new) << what << ": the old layout came back";
      seen_new = seen_new || is_new;
      if (round.fault == Fault::kCrash) {
        EXPECT_EQ(status, 0) << what;  // the writes lost were reported done
        continue;
      }
      std::vector<std::string> explained = ExplainEnding(ending);
      ASSERT_FALSE(explained.empty()) << what;
      // The entry's flush that failed leaves it unknown whether the new entry is on the
      // medium: the run says it failed, though the image may show the new layout.
      bool entry_unsure = round.fault == Fault::kFlush && is_new && status == 1;
      if (is_new && !entry_unsure) {
        // The entry names the new bytes: the update happened, and what failed after it is told.
        EXPECT_EQ(status, 0) << what;
        ASSERT_EQ(explained.size(), 2u) << what;
        EXPECT_EQ(explained[1], "deadkeys: the new file " + kImageLayout +
                                    " is in place, but the old one's clusters may not all be "
                                    "free again (medium or data error): a disk check (fsck.fat "
                                    "-a, or scandisk in the emulated machine) frees them")
            << what;
      } else {
        EXPECT_EQ(status, 1) << what;
        EXPECT_EQ(LastingRows(), std::vector<std::string>{TrapLine(72, "error no previsto")})
            << what;
        EXPECT_EQ(explained[0].find("deadkeys: error 72 (medium or data error) on " + kImageLayout +
                                    ": the image could not be "),
                  0u)
            << explained[0];
      }
    }
    EXPECT_TRUE(seen_new) << round.name;
  }
}

TEST_P(ImageRunTest, AFailedWriteAtAnyWriteLeavesTheOldLayoutOrTheNew) {
  ExpectEveryFault(Fault::kWrite);
}
TEST_P(ImageRunTest, AFailedFlushAtAnyFlushLeavesTheOldLayoutOrTheNew) {
  ExpectEveryFault(Fault::kFlush);
}
TEST_P(ImageRunTest, ACrashAfterAnyWriteLeavesTheOldLayoutOrTheNew) {
  ExpectEveryFault(Fault::kCrash);
}

// A device that ends the process with a signal right before one chosen write or flush.
class SignallingDevice : public SharedBlockDevice {
 public:
  SignallingDevice(BlockDevice& shared, int before_call, int signal_number)
      : SharedBlockDevice(shared), before_call_(before_call), signal_number_(signal_number) {}
  HostStatus WriteAt(std::uint64_t offset, std::string_view bytes) override {
    Next();
    return SharedBlockDevice::WriteAt(offset, bytes);
  }
  HostStatus Flush() override {
    Next();
    return SharedBlockDevice::Flush();
  }
  int Calls() const { return calls_; }

 private:
  void Next() {
    if (++calls_ == before_call_) kill(getpid(), signal_number_);
  }
  int before_call_;
  int signal_number_;
  int calls_ = 0;
};

// SIGKILL or SIGTERM before each write or flush of a real image file, one test for each signal.
void ImageRunTest::ExpectEveryKill(int signal_number) {
  const std::string path = image_->path().string();
  const std::string old_layout = testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD");
  // Runs the update on the image file in a child with the terminal session's handlers, the
  // signal sent before call k; returns the child's wait status.
  auto run_signalled = [&](int k, int signal_number) {
    WriteHostFile(path, before_);
    pid_t child = fork();
    if (child == 0) {
      int quiet = open("/dev/null", O_RDWR);
      TerminalSession session(quiet, quiet);
      BlockDeviceOpening opening = OpenImageFile(path, true);
      if (opening.status != kHostOk) _exit(99);
      SignallingDevice device(*opening.device, k, signal_number);
      int status = RunOnImage(device, "1\r");
      _exit(k == 0 ? 100 + device.Calls() : status);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return status;
  };
  int counted = run_signalled(0, SIGKILL);
  ASSERT_TRUE(WIFEXITED(counted) && WEXITSTATUS(counted) > 100) << counted;
  const int calls = WEXITSTATUS(counted) - 100;
  const std::string new_layout = JudgeFile("no signal");
  ASSERT_NE(new_layout, old_layout);

  {
    bool seen_new = false;
    for (int k = 1; k <= calls; ++k) {
      std::string what =
          "signal " + std::to_string(signal_number) + " before call " + std::to_string(k);
      int status = run_signalled(k, signal_number);
      if (signal_number == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;
      } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << what;
      }
      std::string layout = JudgeFile(what);
      ASSERT_TRUE(layout == old_layout || layout == new_layout) << what;
      EXPECT_FALSE(seen_new && !layout.empty() && layout == old_layout) << what;
      seen_new = seen_new || layout == new_layout;
    }
    EXPECT_TRUE(seen_new);
  }
}

TEST_P(ImageRunTest, AKillAtAnyWriteOrFlushOfARealImageFileLeavesTheOldLayoutOrTheNew) {
  ExpectEveryKill(SIGKILL);
}
TEST_P(ImageRunTest, ASigtermAtAnyWriteOrFlushOfARealImageFileLeavesTheOldLayoutOrTheNew) {
  ExpectEveryKill(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageRunTest, ::testing::ValuesIn(kFatKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The failures a folder gives, on a FAT12 image: the same screens and numbers, the
// explanations naming the image and the path inside it.
class ImageFailureTest : public ImageRunTest {
 protected:
  const FatKind& Kind() const override { return kFatKinds[0]; }

  // The image file as changed by mtools, held in memory.
  MemoryBlockDevice Changed(const std::function<void()>& change) {
    change();
    return MemoryBlockDevice(image_->Bytes());
  }

  std::vector<std::string> Explained() const { return ExplainEnding(ending); }
};

TEST_F(ImageFailureTest, AMissingConfigurationIsNamedInTheImage) {
  MemoryBlockDevice device = Changed([this] {
    ASSERT_EQ(
        RunTool("mdel -i " + ShellQuoted(image_->path().string()) + " ::WINDOWS/SYSTEM/KBDSP.TXT")
            .status,
        0);
  });
  EXPECT_EQ(RunOnImage(device, "1\r"), 1);
  EXPECT_EQ(LastingRows(),
            std::vector<std::string>{"fichero kbdsp.txt no encontrado, en  2 , cerrar"});
  EXPECT_EQ(Explained(),
            (std::vector<std::string>{
                "deadkeys: the configuration file c:\\windows\\system\\kbdsp.txt was not found: "
                "there is no c.img::/WINDOWS/SYSTEM/KBDSP.TXT (in any letter case)",
                "hint: create c:\\windows\\system\\kbdsp.txt in the image; to start from the "
                "current table: kbdtable export --drive-c c.img --keyboard 1 -o KBDSP.TXT, then "
                "copy KBDSP.TXT into the image as c:\\windows\\system\\kbdsp.txt"}));
  EXPECT_EQ(device.Writes(), 0);
}

TEST_F(ImageFailureTest, AReadOnlyLayoutIsRefusedAtStageOne) {
  MemoryBlockDevice device = Changed([this] { image_->SetReadOnly("WINDOWS/SYSTEM/KBDSP.KBD"); });
  EXPECT_EQ(RunOnImage(device, "1\r"), 1);
  EXPECT_EQ(Row(11), TrapLine(75, "error no previsto"));
  EXPECT_EQ(Explained(),
            (std::vector<std::string>{
                "deadkeys: the layout file " + kImageLayout + " has the read-only attribute",
                "hint: clear it, in the emulated machine with attrib -r "
                "c:\\windows\\system\\kbdsp.kbd, or on the host with mtools' mattrib -r"}));
  EXPECT_EQ(device.Writes(), 0);
}

TEST_F(ImageFailureTest, AnImageWithoutTheSystemFolderIsNotDriveC) {
  MemoryBlockDevice device(0);
  {
    ToolImage bare(scratch_.root() / "bare.img");
    bare.Format(Kind().mkfs_options, Kind().kilobytes);
    bare.Put("AUTOEXEC.BAT", "@echo off\r\n");
    device = MemoryBlockDevice(bare.Bytes());
  }
  EXPECT_EQ(RunOnImage(device, "1\r"), 1);
  EXPECT_EQ(Row(11), TrapLine(76, "error no previsto"));
  EXPECT_EQ(Explained(),
            (std::vector<std::string>{
                "deadkeys: cannot open c:\\windows\\system\\kbdsp.kbd: there is no folder "
                "c.img::/WINDOWS (drive C is the disk image c.img)",
                "hint: --drive-c names the disk image of the machine whose drive C holds "
                "WINDOWS/SYSTEM"}));
  EXPECT_EQ(device.Writes(), 0);
}

TEST_F(ImageFailureTest, AMissingLayoutIsCreatedEmptyInAFreeEntry) {
  MemoryBlockDevice device = Changed([this] {
    ASSERT_EQ(
        RunTool("mdel -i " + ShellQuoted(image_->path().string()) + " ::WINDOWS/SYSTEM/KBDSP.KBD")
            .status,
        0);
  });
  EXPECT_EQ(RunOnImage(device, "1\r"), 1);
  EXPECT_EQ(LastingRows(), std::vector<std::string>{"    Fichero kbd incorrecto"});
  EXPECT_EQ(Judge(device, "created"), "");
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;
  EXPECT_NE(image_->Dir("WINDOWS/SYSTEM").find("KBDSP    KBD         0 2024-05-17  10:30"),
            std::string::npos)
      << image_->Dir("WINDOWS/SYSTEM");
  ASSERT_FALSE(Explained().empty());
  EXPECT_EQ(Explained()[0], "deadkeys: the layout file " + kImageLayout +
                                " did not exist, so this run created it empty, as the original "
                                "program did; an empty file is no layout file");
}

TEST_F(ImageFailureTest, AFullDiskIsError61AndWritesNothing) {
  // A file that takes every cluster left, as mdir counts them.
  MemoryBlockDevice device = Changed([this] {
    std::string listing = image_->Dir("");
    std::size_t end = listing.find(" bytes free");
    ASSERT_NE(end, std::string::npos) << listing;
    std::string digits;
    for (std::size_t at = listing.rfind('\n', end) + 1; at < end; ++at) {
      if (listing[at] >= '0' && listing[at] <= '9') digits += listing[at];
    }
    image_->Put("FILLER.BIN", std::string(std::stoull(digits), 'f'));
  });
  EXPECT_EQ(RunOnImage(device, "1\r"), 1);
  EXPECT_EQ(LastingRows(), std::vector<std::string>{TrapLine(61, "error no previsto")});
  ASSERT_FALSE(Explained().empty());
  EXPECT_EQ(Explained()[0].find("deadkeys: error 61 (disk full) on " + kImageLayout +
                                ": no room for the new \\WINDOWS\\SYSTEM\\KBDSP.KBD beside the "
                                "old one: the volume is full"),
            0u)
      << Explained()[0];
  EXPECT_EQ(device.Writes(), 0);
}

TEST_F(ImageFailureTest, AnImageThatMayNotBeWrittenIsAWriteProtectedMedium) {
  MemoryBlockDevice device(before_);
  EXPECT_EQ(RunOnImage(device, "1\r", false), 1);
  EXPECT_EQ(Rows()[10], "");
  EXPECT_EQ(LastingRows(), std::vector<std::string>{"ficheros a\xC3\xBAn abiertos, reiniciar"});
  EXPECT_EQ(Explained(),
            (std::vector<std::string>{
                "deadkeys: the disk image c.img may not be written, so its drive C is a "
                "write-protected medium",
                "hint: make it writable, for instance: chmod u+w c.img"}));
  EXPECT_EQ(device.Writes(), 0);
}

TEST_F(ImageFailureTest, ALayoutLongerThanItsChainIsRefusedAndNamed) {
  MemoryBlockDevice probe(before_);
  std::unique_ptr<FatVolume> volume;
  ASSERT_TRUE(FatVolume::MountImage(probe, "c.img", &volume).ok());
  FatFile layout;
  ASSERT_TRUE(volume->Find("\\WINDOWS\\SYSTEM\\KBDSP.KBD", &layout).ok());
  std::string lying = before_;
  PokeLittle(&lying, layout.entry_offset + 28, 4, 5000);
  MemoryBlockDevice device(lying);
  EXPECT_EQ(RunOnImage(device, "1\r"), 1);
  EXPECT_EQ(Row(11), TrapLine(72, "error no previsto"));
  EXPECT_EQ(Explained(), std::vector<std::string>{
                             "deadkeys: error 72 (medium or data error) on " + kImageLayout +
                             ": the cluster chain of file \\WINDOWS\\SYSTEM\\KBDSP.KBD "
                             "ends after 2 clusters, short of its 5000 bytes"});
  EXPECT_EQ(device.Writes(), 0);
}

}  // namespace
}  // namespace deadkeys
