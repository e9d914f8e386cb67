/*
 * Checks the numbered file operations of FileServices against a drive held in memory. A test puts
 * files on the MemoryHostFiles under host paths, opens them through the services by DOS path, and
 * compares the bytes or the raised error, and often what the drive holds afterwards. Where the
 * number of host calls matters, a FaultyHostFiles sits between the two and counts them. Output is
 * the part with a strict order: the bytes written become the file only through CloseFile, so those
 * tests look at the old file and at the names in its folder around that call.
 */
#include "services/files/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/text/error.h"
#include "support/error_of.h"
#include "support/faulty_host_files.h"
#include "support/memory_host_files.h"

namespace deadkeys {
namespace {

// The host paths build on one another, so kSystem has to stay first: constants in one file are
// initialized in the order they are written.
const std::string kSystem = "/c/WINDOWS/SYSTEM";
const std::string kLayoutHost = kSystem + "/KBDSP.KBD";
const std::string kConfigHost = kSystem + "/KBDSP.TXT";
// The DOS side of the same two files. Drive c: stands for the folder /c given to FileServices, and
// the lower case makes each open find the upper-case host name without regard to case.
const ByteString kLayout("c:\\windows\\system\\kbdsp.kbd");
const ByteString kConfig("c:\\windows\\system\\kbdsp.txt");

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { host.AddFolder(kSystem); }

  // The lines read from a file until the read that fails, and that read's error.
  std::vector<std::string> ReadAllLines(const std::string& content, int* last_error) {
    host.PutFile(kConfigHost, content);
    files.OpenFile(FileMode::kInput, 2, kConfig);
    std::vector<std::string> lines;
    // The loop has no other exit than the error, so a file is read until ReadLine raises; the
    // caller then checks that it was the expected one.
    for (;;) {
      try {
        lines.emplace_back(files.ReadLine(2).View());
      } catch (const RaisedError& error) {
        *last_error = error.number;
        break;
      }
    }
    // Frees number 2 for the next case: opening a number that is still open raises
    // kFileAlreadyOpen.
    files.CloseFile(2);
    return lines;
  }

  // Declared before files, which works on it, and so destroyed after it: the services can still
  // clean up on the drive when they end.
  MemoryHostFiles host;
  FileServices files{host, "/c"};
};

// A CR ends a line and the LFs directly after it are skipped; an LF elsewhere is data. 0x1A ends
// the file wherever it stands, but bytes collected before it in the same line are still returned.
// A line is cut after 255 bytes and the rest comes as the next one, so 300 bytes give 255 and 45.
TEST_F(FilesTest, LinesFollowTheCarriageReturnRules) {
  std::string filler;
  std::vector<std::string> filler_lines;
  // 10922 lines of 6 bytes make 65532. With "abc" and its CR that is 65536, so the LF is the first
  // byte beyond 64 KiB.
  for (int i = 0; i < 10922; ++i) {
    filler += "aaaa\r\n";
    filler_lines.push_back("aaaa");
  }
  auto with_filler = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = filler_lines;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // The contents with 0x1A are split into two literals because a hex escape takes in all hex
  // digits that follow: "\x1Aef" would be read as one longer escape.
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone", "ab\rcd\r", {"ab", "cd"}},
      {"CR and several LF", "ab\r\n\n\ncd\r\n\n", {"ab", "cd"}},
      {"LF alone is an ordinary byte", "ab\ncd\nef\n", {"ab\ncd\nef\n"}},
      {"last line without CR", "ab\r\ncd", {"ab", "cd"}},
      {"0x1A inside a line ends the file",
       "ab\r\ncd\x1A"
       "ef\r\ngh\r\n",
       {"ab", "cd"}},
      {"0x1A at the start of a line",
       "ab\r\n\x1A"
       "cd\r\n",
       {"ab"}},
      {"0x1A among the skipped LFs", "ab\r\n\x1A\ncd\r", {"ab"}},
      {"CR after a collected LF is data", "a\n\rb\r", {"a\n\rb"}},
      {"CR before any byte is an empty line", "\r\rab\r", {"", "", "ab"}},
      {"empty file", "", {}},
      {"long line cut after 255 bytes",
       std::string(300, 'x') + "\r",
       {std::string(255, 'x'), std::string(45, 'x')}},
      // The CR ends the first read-ahead chunk and its LF starts the next.
      {"line end across read-ahead chunks", filler + "abc\r\nend\r", with_filler({"abc", "end"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int last_error = 0;
    EXPECT_EQ(ReadAllLines(c.content, &last_error), c.lines);
    // The end is reported the same way whether the file is empty, ends without a CR or is ended by
    // 0x1A.
    EXPECT_EQ(last_error, kInputPastEnd);
  }
}

TEST_F(FilesTest, ATextFileIsReadInLargeChunks) {
  std::string content;
  while (content.size() < 200 * 1024) content += "0123456789 abcdefghij\r\n";
  host.PutFile(kConfigHost, content);
  FaultyHostFiles counting(host);
  FileServices counted(counting, "/c");
  counted.OpenFile(FileMode::kInput, 2, kConfig);
  EXPECT_EQ(ErrorOf([&] {
              for (;;) counted.ReadLine(2);
            }),
            kInputPastEnd);
  // The loop above makes 204815 bytes. In chunks of 65536, three full reads give 196608 and the
  // fourth the remaining 8207, which leaves no call for a read that only finds the end.
  EXPECT_LE(counting.CallsOf(HostCall::kRead), 4);
}

TEST_F(FilesTest, EachOperationIsAllowedOnlyInItsModes) {
  host.PutFile(kLayoutHost, "DSlayout");
  host.PutFile(kConfigHost, "line\r");
  // The three numbers are open together, one in each mode; 1 and 3 name the same file, which an
  // open output does not disturb.
  files.OpenFile(FileMode::kBinary, 1, kLayout);
  files.OpenFile(FileMode::kInput, 2, kConfig);
  files.OpenFile(FileMode::kOutput, 3, kLayout);
  ByteString some("x");
  // ReadBytes takes the count first and the number second, while ReadLine, WriteBytes and
  // FileLength start with the number. An error of 0 means that the step raises nothing.
  struct Case {
    const char* what;
    std::function<void()> step;
    int error;
  } cases[] = {
      {"ReadLine of binary", [&] { files.ReadLine(1); }, kBadFileMode},
      {"WriteBytes of binary", [&] { files.WriteBytes(1, some); }, kBadFileMode},
      {"ReadBytes of input", [&] { files.ReadBytes(1, 2); }, kBadFileMode},
      {"WriteBytes of input", [&] { files.WriteBytes(2, some); }, kBadFileMode},
      {"ReadBytes of output", [&] { files.ReadBytes(1, 3); }, kBadFileMode},
      {"ReadLine of output", [&] { files.ReadLine(3); }, kBadFileMode},
      {"FileLength of binary", [&] { files.FileLength(1); }, 0},
      {"FileLength of input", [&] { files.FileLength(2); }, 0},
      {"FileLength of output", [&] { files.FileLength(3); }, 0},
      {"re-opening an open number", [&] { files.OpenFile(FileMode::kInput, 2, kConfig); },
       kFileAlreadyOpen},
      {"opening number 0", [&] { files.OpenFile(FileMode::kInput, 0, kConfig); }, kBadFileNumber},
      {"opening number 4", [&] { files.OpenFile(FileMode::kInput, 4, kConfig); }, kBadFileNumber},
      {"ReadBytes of a negative count", [&] { files.ReadBytes(-1, 1); }, kIllegalFunctionCall},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.step), c.error) << c.what;
  // The refused ReadBytes on number 2 took nothing either: its first line is still to come.
  EXPECT_EQ(files.ReadLine(2).View(), "line") << "the refused re-open left file 2 as it was";
}

TEST_F(FilesTest, ANumberThatIsNotOpenIsRefusedExceptByClose) {
  host.PutFile(kConfigHost, "line\r");
  files.OpenFile(FileMode::kInput, 2, kConfig);
  files.CloseFile(2);
  // Numbers 1 and 3 were never opened, 2 is closed again, and 9 is out of range: the calls that
  // need a file answer all of them with kBadFileNumber. CloseFile accepts them, so a caller can
  // close without knowing the state.
  struct Case {
    const char* what;
    std::function<void()> step;
    int error;
  } cases[] = {
      {"FileLength", [&] { files.FileLength(2); }, kBadFileNumber},
      {"ReadLine", [&] { files.ReadLine(2); }, kBadFileNumber},
      {"ReadBytes", [&] { files.ReadBytes(1, 1); }, kBadFileNumber},
      {"WriteBytes", [&] { files.WriteBytes(3, ByteString("x")); }, kBadFileNumber},
      {"FileLength of number 9", [&] { files.FileLength(9); }, kBadFileNumber},
      {"closing again", [&] { files.CloseFile(2); }, 0},
      {"closing number 9", [&] { files.CloseFile(9); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.step), c.error) << c.what;
  EXPECT_EQ(host.OpenHandles(), 0);
}

TEST_F(FilesTest, BinaryModeCreatesAMissingFileEmpty) {
  files.OpenFile(FileMode::kBinary, 1, kLayout);
  EXPECT_EQ(files.FileLength(1), 0);
  // Reading the new file gives no bytes and no error; at the same point ReadLine would raise
  // kInputPastEnd.
  EXPECT_TRUE(files.ReadBytes(10, 1).Empty());
  files.CloseAll();
  // The file created by the open outlives CloseAll, unlike an output that was not closed by its
  // number.
  EXPECT_EQ(host.FileBytes(kLayoutHost), "");
}

// A read gives what is left when less than the count remains, and moves the position by that much:
// of 12 bytes, 4 are taken, then 100 asked for give the other 8, then nothing. A count of 0 moves
// nothing.
TEST_F(FilesTest, BinaryReadsTakeWhatIsThereWithoutError) {
  host.PutFile(kLayoutHost, "DS0123456789");
  files.OpenFile(FileMode::kBinary, 1, kLayout);
  EXPECT_EQ(files.FileLength(1), 12);
  EXPECT_EQ(files.ReadBytes(0, 1).View(), "");
  EXPECT_EQ(files.ReadBytes(4, 1).View(), "DS01");
  EXPECT_EQ(files.FileLength(1), 12) << "the length does not depend on the position";
  EXPECT_EQ(files.ReadBytes(100, 1).View(), "23456789");
  EXPECT_EQ(files.ReadBytes(5, 1).View(), "");
}

// Creation may follow only when the folder exists and the file in it does not. For the other
// failures the first error is passed on, and create_tried says whether the host was asked to
// create at all.
TEST_F(FilesTest, BinaryModeCreatesOnlyWhenTheFileIsMissing) {
  struct Case {
    const char* what;
    std::function<void(MemoryHostFiles&)> drive;
    const char* dos_path;
    int error;
    bool create_tried;
  } cases[] = {
      {"read-only file", [](MemoryHostFiles& h) { h.PutFile(kLayoutHost, "DS", true); },
       "c:\\windows\\system\\kbdsp.kbd", kAccessDenied, false},
      {"folder in the file's place", [](MemoryHostFiles& h) { h.AddFolder(kLayoutHost); },
       "c:\\windows\\system\\kbdsp.kbd", kAccessDenied, false},
      {"missing folder", [](MemoryHostFiles&) {}, "c:\\windows\\fonts\\kbdsp.kbd", kPathNotFound,
       false},
      {"missing file on a protected medium", [](MemoryHostFiles& h) { h.SetWriteProtected(true); },
       "c:\\windows\\system\\kbdsp.kbd", kWriteProtected, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A drive for each case, so that the read-only file, the blocking folder or the write
    // protection does not carry over to the next.
    MemoryHostFiles drive;
    drive.AddFolder(kSystem);
    c.drive(drive);
    FaultyHostFiles counting(drive);
    FileServices on_drive(counting, "/c");
    EXPECT_EQ(ErrorOf([&] { on_drive.OpenFile(FileMode::kBinary, 1, ByteString(c.dos_path)); }),
              c.error);
    EXPECT_EQ(counting.CallsOf(HostCall::kCreateNew), c.create_tried ? 1 : 0);
    // A failed open leaves the number free and no host handle behind.
    EXPECT_EQ(ErrorOf([&] { on_drive.FileLength(1); }), kBadFileNumber);
    EXPECT_EQ(drive.OpenHandles(), 0);
  }
}

TEST_F(FilesTest, InputModeNeedsAnExistingFile) {
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(FileMode::kInput, 2, kConfig); }), kFileNotFound);
  // Unlike binary mode, the failed open must not leave an empty file.
  EXPECT_FALSE(host.HasFile(kConfigHost));
}

TEST_F(FilesTest, OutputReplacesTheOldFileOnlyWhenClosed) {
  host.PutFile(kLayoutHost, "old bytes");
  files.OpenFile(FileMode::kOutput, 3, kLayout);
  files.WriteBytes(3, ByteString("new"));
  files.WriteBytes(3, ByteString());
  files.WriteBytes(3, ByteString(" one"));
  // The length counts what was written so far, 3 + 0 + 4, and not the 9 bytes still on the drive
  // under that name.
  EXPECT_EQ(files.FileLength(3), 7);
  EXPECT_EQ(host.FileBytes(kLayoutHost), "old bytes");
  files.CloseFile(3);
  EXPECT_EQ(host.FileBytes(kLayoutHost), "new one");
  // One name is left in the folder: the staging file has become the file and no second one stays
  // behind.
  EXPECT_EQ(host.Names(kSystem), std::vector<std::string>{"KBDSP.KBD"});
}

TEST_F(FilesTest, OutputOfAMissingFileTakesTheUpperCaseName) {
  files.OpenFile(FileMode::kOutput, 3, ByteString("c:\\windows\\system\\kbdpo.kbd"));
  files.WriteBytes(3, ByteString("DS"));
  files.CloseFile(3);
  // The path was given in lower case and no file existed whose spelling could be taken over.
  EXPECT_EQ(host.Names(kSystem), std::vector<std::string>{"KBDPO.KBD"});
  EXPECT_EQ(host.FileBytes(kSystem + "/KBDPO.KBD"), "DS");
}

// Only CloseFile puts the new bytes in place. CloseAll and the destructor throw them away, so a
// run that breaks off cannot leave half a file.
TEST_F(FilesTest, OutputNotClosedLeavesTheOldFileAsItWas) {
  struct Case {
    const char* what;
    std::function<void(FileServices&)> end;
  } cases[] = {
      {"CloseAll", [](FileServices& f) { f.CloseAll(); }},
      {"end of the services", [](FileServices&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryHostFiles drive;
    drive.PutFile(kLayoutHost, "old bytes");
    {
      // The inner scope destroys the services before the checks; in the second case this is the
      // only thing that ends the output.
      FileServices on_drive(drive, "/c");
      on_drive.OpenFile(FileMode::kOutput, 3, kLayout);
      on_drive.WriteBytes(3, ByteString("new"));
      c.end(on_drive);
    }
    EXPECT_EQ(drive.FileBytes(kLayoutHost), "old bytes");
    EXPECT_EQ(drive.Names(kSystem), std::vector<std::string>{"KBDSP.KBD"});
    EXPECT_EQ(drive.OpenHandles(), 0);
  }
}

TEST_F(FilesTest, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
  host.PutFile(kLayoutHost, "old bytes");
  // Three bytes are enough to open the output but not for the nine written below, so the error
  // comes from WriteBytes and not from the open or the close.
  host.SetSpaceLeft(3);
  files.OpenFile(FileMode::kOutput, 3, kLayout);
  EXPECT_EQ(ErrorOf([&] { files.WriteBytes(3, ByteString("new bytes")); }), kDiskFull);
  files.CloseAll();
  EXPECT_EQ(host.FileBytes(kLayoutHost), "old bytes");
  EXPECT_EQ(host.Names(kSystem), std::vector<std::string>{"KBDSP.KBD"});
}

TEST_F(FilesTest, OutputOverAReadOnlyFileIsRefused) {
  host.PutFile(kLayoutHost, "old bytes", true);
  // The refusal comes at the open, before the caller has written anything, and no staging file is
  // left.
  EXPECT_EQ(ErrorOf([&] { files.OpenFile(FileMode::kOutput, 3, kLayout); }), kAccessDenied);
  EXPECT_EQ(host.FileBytes(kLayoutHost), "old bytes");
  EXPECT_EQ(host.Names(kSystem), std::vector<std::string>{"KBDSP.KBD"});
}

// The file read under a DOS path is the one its rewrite may replace, and only as it was read:
// another program's change in between is left standing and the close says so.
TEST_F(FilesTest, AnOutputReplacesOnlyTheFileReadUnderItsPath) {
  // after is what kLayoutHost holds at the end; nullopt means that no such file exists, so a
  // removed file is not made again. The change in place keeps the length of nine bytes, so the
  // size alone cannot give it away.
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::optional<std::string> after;
  } cases[] = {
      {"nothing happened", [] {}, "new bytes"},
      {"replaced", [&] { host.PutFile(kLayoutHost, "their bytes"); }, "their bytes"},
      {"changed in place", [&] { host.RewriteInPlace(kLayoutHost, "OLD BYTES"); }, "OLD BYTES"},
      {"removed", [&] { host.RemoveEntry(kLayoutHost); }, std::nullopt},
      // The DOS path now finds another spelling first: still not the file read.
      {"removed, and another spelling made",
       [&] {
         host.RemoveEntry(kLayoutHost);
         host.PutFile(kSystem + "/kbdsp.kbd", "their bytes");
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases' lambdas work on the fixture's host, so the drive is shared and put back here: the
    // other spelling left by a case is removed and the old bytes are written again.
    MemoryHostFiles& drive = host;
    drive.RemoveEntry(kSystem + "/kbdsp.kbd");
    drive.PutFile(kLayoutHost, "old bytes");
    // New services for each case, so that the facts checked below start empty.
    FileServices on_drive(drive, "/c");
    on_drive.OpenFile(FileMode::kBinary, 1, kLayout);
    // This read is what the later output is measured against; the change in meanwhile falls
    // between it and the output's open.
    EXPECT_EQ(on_drive.ReadBytes(100, 1).View(), "old bytes");
    on_drive.CloseFile(1);
    c.meanwhile();
    on_drive.OpenFile(FileMode::kOutput, 3, kLayout);
    on_drive.WriteBytes(3, ByteString("new bytes"));
    // A file changed by others is not raised as an error: CloseFile returns false, and the facts
    // name the host path that was left alone.
    bool replaced = on_drive.CloseFile(3);
    EXPECT_EQ(replaced, c.after == "new bytes");
    EXPECT_EQ(drive.FileBytes(kLayoutHost), c.after);
    EXPECT_EQ(on_drive.facts().changed, replaced ? "" : kLayoutHost);
    // The path stays that of the file read, even when it is gone or the DOS path would now find
    // the other spelling.
    EXPECT_EQ(on_drive.facts().files[3].host_path, kLayoutHost);
    EXPECT_EQ(drive.OpenHandles(), 0);
  }
}

// In a folder where files may be created but not removed or replaced (the append-only
// attribute), the rename fails and so does the removal of the staging file: the error comes
// through, the old file stays, and the staging file left beside it is named for the user.
TEST_F(FilesTest, AStagingFileThatCannotBeRemovedIsNamed) {
  host.PutFile(kLayoutHost, "old bytes");
  // Set after the old file is in place. From here on the drive still lets the staging file be
  // created and written.
  host.SetAppendOnly(true);
  struct Case {
    const char* what;
    std::function<void(FileServices&)> steps;
    int want_error;
  } cases[] = {
      {"the rename fails", [](FileServices& f) { f.CloseFile(3); }, kAccessDenied},
      {"the run ends before the rename", [](FileServices& f) { f.CloseAll(); }, 0},
  };
  std::vector<std::string> lefts;  // the staging files left so far, in order
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Staging files of earlier cases are still in the folder, so the new one is found by comparing
    // the names before and after.
    std::vector<std::string> before = host.Names(kSystem);
    // In the second case this also shows that a CloseFile that raised has freed number 3;
    // otherwise the open would fail with kFileAlreadyOpen.
    files.OpenFile(FileMode::kOutput, 3, kLayout);
    files.WriteBytes(3, ByteString("new bytes"));
    // CloseAll raises nothing although the removal fails; there the facts alone tell of the file
    // left behind.
    EXPECT_EQ(ErrorOf([&] { c.steps(files); }), c.want_error);
    EXPECT_EQ(host.FileBytes(kLayoutHost), "old bytes");
    std::vector<std::string> after = host.Names(kSystem);
    ASSERT_EQ(after.size(), before.size() + 1);
    std::string left;
    for (const std::string& name : after) {
      if (std::find(before.begin(), before.end(), name) == before.end())
        left = kSystem + "/" + name;
    }
    lefts.push_back(left);
    // The services are the fixture's and live through both cases, so the list grows by one path a
    // case and keeps the order.
    EXPECT_EQ(files.facts().staging_left, lefts) << "each named once";
  }
}

}  // namespace
}  // namespace deadkeys
