#include "services/win32/host_files_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services/files/files.h"
#include "services/text/error.h"
#include "services/win32/wide_text_win32.h"
#include "support/faulty_host_files.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

namespace fs = std::filesystem;

// A path below the drive as the program hands it to the host: UTF-8 bytes.
std::string Utf8Path(const fs::path& path) { return Utf8FromWide(path.wstring()); }

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SetAttributes(const fs::path& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
}

class Win32HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(system()); }
  void TearDown() override {
    // A read-only file would stop the drive's clean-up.
    for (const auto& entry : fs::recursive_directory_iterator(drive.root())) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  fs::path system() const { return drive.root() / "WINDOWS" / "SYSTEM"; }
  fs::path Layout() const { return system() / "KBDSP.KBD"; }
  std::vector<std::string> SystemNames() {
    std::vector<std::string> names;
    EXPECT_EQ(host.ListFolder(Utf8Path(system()), &names), kHostOk);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Rewrites the layout through the file services, as the update run does.
  void Rewrite(HostFiles& on_host, const std::string& bytes) {
    FileServices files(on_host, Utf8Path(drive.root()));
    files.OpenFile(FileMode::kOutput, 3, ByteString("c:\\windows\\system\\kbdsp.kbd"));
    files.WriteBytes(3, ByteString(bytes));
    files.CloseFile(3);
  }

  TempDrive drive;
  Win32HostFiles host;
};

TEST(Win32ErrorTest, WindowsErrorsBecomeTheProgramsNumbers) {
  struct Case {
    DWORD error;
    HostStatus number;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, kFileNotFound},
      {ERROR_INVALID_DRIVE, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, kPathNotFound},
      {ERROR_BAD_NETPATH, kPathNotFound},
      {ERROR_INVALID_NAME, kBadFileName},
      {ERROR_ACCESS_DENIED, kAccessDenied},
      {ERROR_SHARING_VIOLATION, kWriteProtected},
      {ERROR_LOCK_VIOLATION, kWriteProtected},
      {ERROR_WRITE_PROTECT, kWriteProtected},
      {ERROR_NOT_READY, kDriveNotReady},
      {ERROR_CRC, kMediaError},
      {ERROR_WRITE_FAULT, kMediaError},
      {ERROR_GEN_FAILURE, kDeviceFailure},
      {ERROR_DISK_FULL, kDiskFull},
      {ERROR_HANDLE_DISK_FULL, kDiskFull},
      {ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},
      {ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory},
      {ERROR_INVALID_PARAMETER, kSystemFailure},
  };
  for (const Case& c : cases) EXPECT_EQ(FromWin32Error(c.error), c.number) << "error " << c.error;
}

TEST_F(Win32HostFilesTest, MissingThingsAreTheirOwnErrors) {
  HostFiles::Handle handle = 0;
  std::vector<std::string> names;
  EXPECT_EQ(host.OpenRead(Utf8Path(system() / "KBDSP.TXT"), &handle), kFileNotFound);
  EXPECT_EQ(host.OpenReadWrite(Utf8Path(system() / "KBDSP.KBD"), &handle), kFileNotFound);
  EXPECT_EQ(host.OpenRead(Utf8Path(drive.root() / "NOPE" / "KBDSP.TXT"), &handle), kPathNotFound);
  EXPECT_EQ(host.ListFolder(Utf8Path(drive.root() / "NOPE"), &names), kPathNotFound);
  std::ofstream(Layout()) << "DS";
  EXPECT_EQ(host.ListFolder(Utf8Path(Layout()), &names), kPathNotFound) << "a file is no folder";
  EXPECT_EQ(host.OpenRead(Utf8Path(system()), &handle), kAccessDenied) << "a folder is no file";
  EXPECT_EQ(host.OpenRead("NUL", &handle), kAccessDenied) << "a device is no file";
}

// The attribute alone decides, whatever the system would let a write open do by itself.
TEST_F(Win32HostFilesTest, TheReadOnlyAttributeRefusesEveryWrite) {
  std::ofstream(Layout(), std::ios::binary) << "old bytes";
  SetAttributes(Layout(), FILE_ATTRIBUTE_READONLY);
  HostFiles::Handle handle = 0;
  EXPECT_EQ(host.OpenReadWrite(Utf8Path(Layout()), &handle), kAccessDenied);
  EXPECT_EQ(host.CreateEmpty(Utf8Path(Layout()), &handle), kAccessDenied);
  EXPECT_EQ(host.CreateStaging(Utf8Path(Layout()), &handle), kAccessDenied);
  ASSERT_EQ(host.OpenRead(Utf8Path(Layout()), &handle), kHostOk) << "reading it is fine";
  EXPECT_EQ(host.Close(handle), kHostOk);
  EXPECT_EQ(ReadWhole(Layout()), "old bytes");
  EXPECT_EQ(SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
}

TEST_F(Win32HostFilesTest, AFileInUseElsewhereIsASharingFailure) {
  std::ofstream(Layout(), std::ios::binary) << "old bytes";
  HANDLE other = CreateFileW(Layout().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  HostFiles::Handle handle = 0;
  EXPECT_EQ(host.OpenRead(Utf8Path(Layout()), &handle), kWriteProtected);
  EXPECT_EQ(host.OpenReadWrite(Utf8Path(Layout()), &handle), kWriteProtected);
  CloseHandle(other);
}

TEST_F(Win32HostFilesTest, ARewriteReplacesTheFileAndKeepsItsAttributes) {
  std::ofstream(Layout(), std::ios::binary) << "old bytes";
  SetAttributes(Layout(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  HostFiles::Handle handle = 0;
  ASSERT_EQ(host.CreateStaging(Utf8Path(Layout()), &handle), kHostOk);
  ASSERT_EQ(host.Write(handle, "new\r\nbytes"), kHostOk);
  EXPECT_EQ(ReadWhole(Layout()), "old bytes") << "the old file stays whole until the commit";
  EXPECT_EQ(SystemNames().size(), 2u) << "the staging file stands beside it";
  ASSERT_EQ(host.CommitStaging(handle), kHostOk);
  EXPECT_EQ(host.SyncFolder(Utf8Path(Layout())), kHostOk);
  EXPECT_EQ(ReadWhole(Layout()), "new\r\nbytes");
  EXPECT_TRUE(GetFileAttributesW(Layout().c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
}

TEST_F(Win32HostFilesTest, ARewriteOfAMissingFileCreatesIt) {
  HostFiles::Handle handle = 0;
  ASSERT_EQ(host.CreateStaging(Utf8Path(Layout()), &handle), kHostOk);
  ASSERT_EQ(host.Write(handle, "new"), kHostOk);
  ASSERT_EQ(host.CommitStaging(handle), kHostOk);
  EXPECT_EQ(ReadWhole(Layout()), "new");
}

TEST_F(Win32HostFilesTest, ADiscardedOrSecondStagingLeavesNothing) {
  std::ofstream(Layout(), std::ios::binary) << "old bytes";
  HostFiles::Handle first = 0, second = 0;
  ASSERT_EQ(host.CreateStaging(Utf8Path(Layout()), &first), kHostOk);
  EXPECT_EQ(host.CreateStaging(Utf8Path(system() / "KBDPO.KBD"), &second), kTooManyFiles);
  ASSERT_EQ(host.Write(first, "half"), kHostOk);
  EXPECT_EQ(host.DiscardStaging(first), kHostOk);
  EXPECT_EQ(host.Close(first), kBadFileNumber) << "the handle is gone";
  EXPECT_EQ(ReadWhole(Layout()), "old bytes");
  EXPECT_EQ(SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
  ASSERT_EQ(host.CreateStaging(Utf8Path(Layout()), &second), kHostOk) << "free again";
  EXPECT_EQ(host.Close(second), kHostOk);
  EXPECT_EQ(SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
}

TEST_F(Win32HostFilesTest, AWholeFileComesInOneCallAndItsSizeIsKnown) {
  std::string bytes(70000, 'x');
  bytes[69999] = '\x1a';
  std::ofstream(Layout(), std::ios::binary) << bytes;
  HostFiles::Handle handle = 0;
  ASSERT_EQ(host.OpenReadWrite(Utf8Path(Layout()), &handle), kHostOk);
  std::int64_t size = 0;
  EXPECT_EQ(host.Size(handle, &size), kHostOk);
  EXPECT_EQ(size, 70000);
  std::string read;
  EXPECT_EQ(host.Read(handle, 80000, &read), kHostOk);
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(host.Read(handle, 10, &read), kHostOk);
  EXPECT_EQ(read, "");
  EXPECT_EQ(host.Close(handle), kHostOk);
  EXPECT_EQ(host.Close(handle), kBadFileNumber);
}

// Names outside every ANSI code page reach the program as UTF-8 and find their way back.
TEST_F(Win32HostFilesTest, FolderNamesInAnyLanguage) {
  const std::wstring name = L"\u0394\u03c1\u03b1\u03ba-\u65e5\u672c-\U0001F600";
  fs::create_directories(drive.root() / name);
  std::ofstream(drive.root() / name / "KBDSP.TXT", std::ios::binary) << "x";
  std::vector<std::string> names;
  ASSERT_EQ(host.ListFolder(Utf8Path(drive.root()), &names), kHostOk);
  std::string utf8 = Utf8FromWide(name);
  ASSERT_NE(std::find(names.begin(), names.end(), utf8), names.end());
  HostFiles::Handle handle = 0;
  ASSERT_EQ(host.OpenRead(Utf8Path(drive.root()) + "/" + utf8 + "/KBDSP.TXT", &handle), kHostOk);
  EXPECT_EQ(host.Close(handle), kHostOk);
}

TEST(WideTextTest, UnicodeAndLoneSurrogatesGoThereAndBack) {
  const std::wstring cases[] = {L"",
                                L"KBDSP.KBD",
                                L"\u00e1\u00f1",
                                L"\u65e5\U0001F600",
                                std::wstring(1, wchar_t(0xD800)) + L"x",
                                L"a" + std::wstring(1, wchar_t(0xDFFF))};
  for (const std::wstring& wide : cases) EXPECT_EQ(WideFromUtf8(Utf8FromWide(wide)), wide);
  EXPECT_EQ(Utf8FromWide(L"\u00e1\U0001F600"), "\xc3\xa1\xf0\x9f\x98\x80");
}

TEST_F(Win32HostFilesTest, TheSameFileIsKnownByItsIndexNotItsName) {
  std::ofstream(Layout(), std::ios::binary) << "same size";
  std::ofstream(system() / "KBDPO.KBD", std::ios::binary) << "same size";
  std::string layout = Utf8Path(Layout());
  EXPECT_TRUE(host.SameFile(layout, layout));
  EXPECT_TRUE(host.SameFile(layout, Utf8Path(system() / "." / "kbdsp.kbd")));
  EXPECT_FALSE(host.SameFile(layout, Utf8Path(system() / "KBDPO.KBD")));
  EXPECT_FALSE(host.SameFile(layout, Utf8Path(system() / "MISSING.KBD")));
}

// The rewrite with each host call failing in turn: the old bytes stay unless the failure came
// after the replace, and no staging file is left.
TEST_F(Win32HostFilesTest, AFailedCallNeverLosesTheOldFile) {
  int outcomes[2] = {0, 0};
  for (int k = 1;; ++k) {
    SCOPED_TRACE(k);
    std::ofstream(Layout(), std::ios::binary | std::ios::trunc) << "old bytes";
    FaultyHostFiles faulty(host, k, kMediaError);
    int error = 0;
    try {
      Rewrite(faulty, "new bytes");
    } catch (const RaisedError& raised) {
      error = raised.number;
    }
    if (!faulty.FailedCall()) break;  // every call has had its turn
    bool replaced = faulty.Committed();
    EXPECT_EQ(error, replaced ? 0 : kMediaError) << "once replaced, the rewrite has happened";
    ++outcomes[replaced];
    EXPECT_EQ(ReadWhole(Layout()), replaced ? "new bytes" : "old bytes");
    EXPECT_EQ(SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
  }
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[1], 0) << "a failure after the replace was injected too";
}

// Run only by tests/wine/control_event_wine.sh, which ends it with a console control event
// while the staging file exists: the handler must remove it before the process ends.
TEST(Win32ControlEventTest, DISABLED_HoldsAStagingFileUntilAnEventEndsTheProcess) {
  const char* folder = std::getenv("DEADKEYS_HOLD_FOLDER");
  ASSERT_NE(folder, nullptr);
  Win32HostFiles host;
  HostFiles::Handle handle = 0;
  ASSERT_EQ(host.CreateStaging(std::string(folder) + "/KBDSP.KBD", &handle), kHostOk);
  ASSERT_EQ(host.Write(handle, "half"), kHostOk);
  std::puts("staging file ready");
  std::fflush(stdout);
  Sleep(60000);
  FAIL() << "no control event came";
}

}  // namespace
}  // namespace deadkeys
