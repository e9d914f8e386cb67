// kbdtable with --drive-c naming a disk image that mkfs.fat made and mtools filled with the
// sample drive, held in memory: every command that reads a layout or a configuration says what
// it says of the same files on the host, apply and edit write what they write there, nothing
// is written by the others, and an image in use, in a container or refused outright is told.
// (POSIX only: the judges are POSIX programs.)
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kbdtable/kbdtable_program.h"
#include "support/fake_editor_terminal.h"
#include "support/fat_tools.h"
#include "support/memory_block_device.h"
#include "support/memory_host_files.h"
#include "support/sample_drive.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

const std::string kImage = "/vm/c.img";
// Messages name a file inside the image by the image's path, then "::", then the path on drive C,
// as in /vm/c.img::/WINDOWS/SYSTEM/KBDSP.KBD.
const std::string kInImage = kImage + "::/WINDOWS/SYSTEM/";
const std::string kOnHost = "/d/WINDOWS/SYSTEM/";

// The search goes on after the text just put in, so a replacement that contains what it replaces
// is not found again. The text searched for must not be empty, since an empty string is found at
// every position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Holds the same sample files twice, in a FAT image and as host files, so that a test can run a
// command on each and compare. The commands work on the bytes in device_, the tools on the file
// behind image_; InImage carries the bytes from the first to the second.
class KbdtableImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MissingTools({"mkfs.fat", "fsck.fat", "mcopy", "mmd"});
    // Skipping in SetUp also keeps the test body from running, so the tests may use image_ and
    // device_ without looking for null.
    if (!missing.empty()) GTEST_SKIP() << "needs dosfstools and mtools; missing: " << missing;
    image_ = std::make_unique<ToolImage>(scratch_.root() / "c.img");
    image_->Format(kFatKinds[0].mkfs_options, kFatKinds[0].kilobytes);
    PutSampleDrive(*image_);
    // The device takes the bytes as they are now, so the files must be in the image before this. A
    // later change by a tool reaches the commands only after a new device is made.
    device_ = std::make_unique<MemoryBlockDevice>(image_->Bytes());
    // A text rather than the image's bytes: the commands must get those through open_image, and a
    // write to the host file itself shows as a change in this text.
    host_.PutFile(kImage, "the image file, as the host sees it");
    for (const char* name : kSampleSystemFiles) {
      host_.PutFile(kOnHost + name, testing::SampleFile(std::string("WINDOWS/SYSTEM/") + name));
    }
  }

  // Clears both streams first, so afterwards they hold what this one command said. The files, the
  // device and the history stay from run to run, which lets an undo follow an apply.
  int Run(const std::vector<std::string>& arguments) {
    out_.str("");
    err_.str("");
    KbdtableHost host{host_, out_, err_};
    host.history_place = {"/state/deadkeys", ""};
    host.now = 1797940800;
    host.open_editor_terminal = [this](std::string*) { return screen_.Open(); };
    host.open_image = [this](const std::string& path, bool writable) {
      opened_writable_.push_back(writable);
      BlockDeviceOpening opening;
      // Looked at before in_use_. Both refusals give the same status, so the in_use flag alone
      // tells an image held by another program from one that may not be opened.
      if (path != kImage || (writable && !image_writable_)) {
        opening.status = kAccessDenied;
      } else if (in_use_) {
        opening.status = kAccessDenied;
        opening.in_use = true;
      } else {
        // A new handle for each opening, over the one device_, so that what a command writes is
        // still there for the next run and for InImage.
        opening.device = std::make_unique<SharedBlockDevice>(*device_);
      }
      return opening;
    };
    return RunKbdtable(arguments, host);
  }

  // The output and status of a command on the image, and of the same on the host's files.
  struct Said {
    int status;
    std::string out;
    std::string err;
    bool operator==(const Said&) const = default;
    friend void PrintTo(const Said& said, std::ostream* out) {
      *out << "status " << said.status << "\nout: " << said.out << "\nerr: " << said.err;
    }
  };
  Said SaidNow(int status) { return {status, out_.str(), err_.str()}; }

  // The image as the device holds it, for the judges.
  std::string InImage(const std::string& name) {
    // Overwrites the tools' copy of the image, so a Check made afterwards judges the bytes the
    // commands left. Without this step first, Check would judge the older file.
    WriteHostFile(image_->path(), device_->Bytes());
    return image_->Get("WINDOWS/SYSTEM/" + name);
  }

  TempDrive scratch_;
  std::unique_ptr<ToolImage> image_;
  std::unique_ptr<MemoryBlockDevice> device_;
  MemoryHostFiles host_;
  testing::FakeEditorScreen screen_;
  // One entry for each opening, refused ones included, true for writing. Run does not clear it, so
  // a test that counts the openings of one command must start from an empty list.
  std::vector<bool> opened_writable_;
  bool in_use_ = false;
  bool image_writable_ = true;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(KbdtableImageTest, EveryReaderSaysWhatItSaysOfTheSameFilesOnTheHost) {
  const std::string drive = "--drive-c=" + kImage;
  host_.PutFile("/d/own.txt", testing::SampleFile("WINDOWS/SYSTEM/KBDSP.TXT"));
  struct Case {
    // With --drive-c, keyboard 1 stands for KBDSP and 2 for KBDPO. When no configuration is named,
    // check and apply take the .TXT beside the layout, which the host command has to name.
    std::vector<std::string> on_image;
    std::vector<std::string> on_host;
  } cases[] = {
      {{"show", drive, "--keyboard", "1"}, {"show", kOnHost + "KBDSP.KBD"}},
      {{"show", "--codepage", "850", drive, "--keyboard", "2"},
       {"show", "--codepage", "850", kOnHost + "KBDPO.KBD"}},
      {{"export", drive, "--keyboard", "1"}, {"export", kOnHost + "KBDSP.KBD"}},
      {{"export", "--encoding", "utf-8", drive, "--keyboard", "2"},
       {"export", "--encoding", "utf-8", kOnHost + "KBDPO.KBD"}},
      {{"card", "--title", "t", drive, "--keyboard", "1"},
       {"card", "--title", "t", kOnHost + "KBDSP.KBD"}},
      {{"check", drive, "--keyboard", "1"},
       {"check", kOnHost + "KBDSP.TXT", kOnHost + "KBDSP.KBD"}},
      {{"check", drive, "--keyboard", "2", "/d/own.txt"},
       {"check", "/d/own.txt", kOnHost + "KBDPO.KBD"}},
      {{"apply", "--dry-run", drive, "--keyboard", "1"},
       {"apply", "--dry-run", kOnHost + "KBDSP.TXT", kOnHost + "KBDSP.KBD"}},
      {{"how-to-type", "\xC3\xA7", drive, "--keyboard", "2"},
       {"how-to-type", "\xC3\xA7", kOnHost + "KBDPO.KBD"}},
      {{"how-to-type", "\xC3\xA7", drive, "--keyboard", "1"},
       {"how-to-type", "\xC3\xA7", kOnHost + "KBDSP.KBD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on_image[0] + " " + c.on_image[1]);
    opened_writable_.clear();
    Said image = SaidNow(Run(c.on_image));
    Said host = SaidNow(Run(c.on_host));
    // Paths are the one difference allowed: /d/WINDOWS/SYSTEM/KBDSP.KBD in the host's answer
    // becomes /vm/c.img::/WINDOWS/SYSTEM/KBDSP.KBD, while /d/own.txt is the same in both and
    // stays.
    host.out = Replaced(host.out, kOnHost, kInImage);
    host.err = Replaced(host.err, kOnHost, kInImage);
    EXPECT_EQ(image, host);
    // The host run adds no entry, so a single false means that even check, which reads two files
    // from the image, opened it once.
    EXPECT_EQ(opened_writable_, std::vector<bool>{false}) << "opened once, for reading only";
  }
  EXPECT_EQ(device_->Writes(), 0);
  // export -o writes a host file, never one in the image.
  ASSERT_EQ(Run({"export", kOnHost + "KBDSP.KBD"}), 0);
  std::string exported = out_.str();
  EXPECT_EQ(Run({"export", drive, "--keyboard", "1", "-o", "/d/kbdsp.txt"}), 0) << err_.str();
  EXPECT_EQ(host_.FileBytes("/d/kbdsp.txt"), exported);
  EXPECT_EQ(device_->Writes(), 0);
}

TEST_F(KbdtableImageTest, ApplyWritesTheLayoutInTheImageAsOnTheHost) {
  // From a configuration on the host, and from the one beside the layout in the image.
  const std::string configuration = testing::SampleFile("WINDOWS/SYSTEM/KBDPO.TXT");
  host_.PutFile("/d/new.txt", configuration);
  // Makes the expected bytes by the same command on the host's copy. The configuration is the one
  // of KBDPO and the layout KBDSP, so the rewrite changes a good deal: 30 entries become 57.
  ASSERT_EQ(Run({"apply", "--keyboard", "1", "/d/new.txt", kOnHost + "KBDSP.KBD"}), 0)
      << err_.str();
  std::string from_new = *host_.FileBytes(kOnHost + "KBDSP.KBD");
  EXPECT_EQ(Run({"apply", "--drive-c", kImage, "--keyboard", "1", "/d/new.txt"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), kInImage +
                            "KBDSP.KBD: updated from /d/new.txt for the Spanish layout, 30 "
                            "entries before and 57 after; to undo it: kbdtable undo --drive-c " +
                            kImage + " --keyboard 1\n");
  EXPECT_EQ(opened_writable_, std::vector<bool>{true});
  EXPECT_EQ(InImage("KBDSP.KBD"), from_new);
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;

  // Its history is the image's own, and undo puts the old bytes back into it.
  EXPECT_EQ(Run({"history", "--drive-c", kImage, "--keyboard", "1"}), 0) << err_.str();
  EXPECT_NE(out_.str().find(kInImage + "KBDSP.KBD: 1 rewrite kept"), std::string::npos)
      << out_.str();
  EXPECT_EQ(Run({"undo", "--drive-c", kImage, "--keyboard", "1"}), 0) << err_.str();
  EXPECT_EQ(InImage("KBDSP.KBD"), testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD"));
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;
  EXPECT_EQ(*host_.FileBytes(kOnHost + "KBDSP.KBD"), from_new) << "the host's file is another";
  // An undo is itself a rewrite that can be undone, so the second one goes forward again: from the
  // sample bytes back to the new ones.
  ASSERT_EQ(Run({"undo", "--drive-c", kImage, "--keyboard", "1"}), 0) << err_.str();
  EXPECT_EQ(InImage("KBDSP.KBD"), from_new) << "undone in turn";

  ASSERT_EQ(Run({"apply", kOnHost + "KBDPO.TXT", kOnHost + "KBDPO.KBD"}), 0) << err_.str();
  EXPECT_EQ(Run({"apply", "--drive-c", kImage, "--keyboard", "2"}), 0) << err_.str();
  EXPECT_EQ(InImage("KBDPO.KBD"), *host_.FileBytes(kOnHost + "KBDPO.KBD"));
  EXPECT_EQ(InImage("KBDSP.TXT"), testing::SampleFile("WINDOWS/SYSTEM/KBDSP.TXT"));
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;
}

TEST_F(KbdtableImageTest, AnEditSavesBothFilesIntoTheImage) {
  // The configuration a save writes is made anew in the image.
  ASSERT_EQ(
      RunTool("mdel -i " + ShellQuoted(image_->path().string()) + " ::WINDOWS/SYSTEM/KBDSP.TXT")
          .status,
      0);
  // The tool changed the file behind image_ alone; on the old device the command would still find
  // the configuration.
  device_ = std::make_unique<MemoryBlockDevice>(image_->Bytes());
  // The keys are queued before Run, since the editor takes them while it runs. Right moves from
  // the first cell to the second, X replaces what is there, and Escape leaves after the save.
  screen_.Press(EditorKey::kRight);
  screen_.Type("X");
  screen_.Press(EditorKey::kSave);
  screen_.Press(EditorKey::kEscape);
  ASSERT_EQ(Run({"edit", "--drive-c", kImage, "--keyboard", "1"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), kInImage + "KBDSP.KBD: updated from " + kInImage +
                            "KBDSP.TXT for the Spanish layout, 30 entries before and 30 after; to "
                            "undo it: kbdtable undo --drive-c " +
                            kImage + " --keyboard 1\n");
  std::string configuration = InImage("KBDSP.TXT");
  // Two rows of seven characters, each with CR and LF, make 2 x 9 = 18 bytes. X is second in the
  // lower row, under the e, where the cursor went.
  EXPECT_EQ(configuration.substr(0, 18), "aeiouy \r\n\xE1X\xED\xF3\xFA\xFD\xB4\r\n");
  // What deadkeys would write from the saved configuration is the saved layout.
  host_.PutFile("/d/saved.txt", configuration);
  host_.PutFile("/d/KBDSP.KBD", testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD"));
  ASSERT_EQ(Run({"apply", "/d/saved.txt", "/d/KBDSP.KBD"}), 0) << err_.str();
  EXPECT_EQ(InImage("KBDSP.KBD"), *host_.FileBytes("/d/KBDSP.KBD"));
  EXPECT_EQ(image_->Check().status, 0) << image_->Check().output;
}

TEST_F(KbdtableImageTest, AnImageThatCannotStandForDriveCIsToldAndLeftAsItWas) {
  const std::string before = device_->Bytes();
  const std::string show_spanish[] = {"show", "--drive-c", kImage, "--keyboard", "1"};
  std::vector<std::string> show(std::begin(show_spanish), std::end(show_spanish));

  in_use_ = true;
  EXPECT_EQ(Run(show), 1);
  EXPECT_EQ(err_.str(), "kbdtable: --drive-c " + kImage +
                            ": the image is in use by another program, most likely the emulator "
                            "or virtual machine that runs it: shut the emulated machine down "
                            "first, then try again\n");
  in_use_ = false;

  std::string qcow2 = before;
  // Puts the qcow2 signature over the first four bytes and keeps the length, so the rest is still
  // the FAT image and the signature alone must cause the refusal.
  qcow2.replace(0, 4, "QFI\xfb");
  device_ = std::make_unique<MemoryBlockDevice>(qcow2);
  EXPECT_EQ(Run(show), 1);
  EXPECT_EQ(err_.str(), "kbdtable: --drive-c " + kImage +
                            ": a qcow2 image (QEMU), not a raw disk image: convert it first with "
                            "qemu-img convert -O raw /vm/c.img /vm/c-raw.img\n");
  EXPECT_EQ(device_->Writes(), 0);

  device_ = std::make_unique<MemoryBlockDevice>(before);
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"export", "--drive-c", kImage, "--keyboard", "1", "-o", kImage},
       "kbdtable: /vm/c.img: is the disk image that holds the layout file; the export would "
       "overwrite it\n"},
      {{"card", "--drive-c", kImage, "--keyboard", "1", "-o", kInImage + "X"},
       "kbdtable: " + kInImage +
           "X: names a file inside the disk image; files on the command line are host files\n"},
      {{"show", "--drive-c", "/vm/none.img", "--keyboard", "1"},
       "kbdtable: --drive-c /vm/none.img: no such folder or disk image\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.arguments), 1) << c.arguments[0];
    EXPECT_EQ(err_.str(), c.said) << c.arguments[0];
  }
  EXPECT_EQ(host_.FileBytes(kImage), "the image file, as the host sees it");

  // An image that may not be written is read, and a rewrite into it refused.
  image_writable_ = false;
  host_.PutFile("/d/new.txt", testing::SampleFile("WINDOWS/SYSTEM/KBDSP.TXT"));
  // The opener refuses the writable opening with in_use unset, so the message speaks of write
  // protection and not of another program.
  EXPECT_EQ(Run({"apply", "--drive-c", kImage, "--keyboard", "1", "/d/new.txt"}), 1);
  EXPECT_EQ(err_.str(),
            "kbdtable: " + kInImage + "KBDSP.KBD: cannot write: medium write-protected\n");
  EXPECT_EQ(device_->Bytes(), before);

  // A layout that is not there, named in the image.
  ASSERT_EQ(
      RunTool("mdel -i " + ShellQuoted(image_->path().string()) + " ::WINDOWS/SYSTEM/KBDPO.KBD")
          .status,
      0);
  device_ = std::make_unique<MemoryBlockDevice>(image_->Bytes());
  // image_writable_ is still false, so this also shows that a command that only reads does not ask
  // to write.
  EXPECT_EQ(Run({"how-to-type", "a", "--drive-c", kImage, "--keyboard", "2"}), 1);
  EXPECT_EQ(err_.str(),
            "kbdtable: " + kInImage +
                "KBDPO.KBD: no such file, so no Portuguese layout "
                "c:\\windows\\system\\kbdpo.kbd (drive C is the disk image /vm/c.img)\n");
}

}  // namespace
}  // namespace deadkeys
