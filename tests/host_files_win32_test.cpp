/*
 * Runs the Windows host-file implementation through the shared typed contract suite, then checks
 * behaviour that exists only on Windows: error numbers, access lists, sharing, attributes, wide
 * names and console events. The fixture builds a temporary drive with WINDOWS/SYSTEM and reaches
 * it at two levels, directly through the host and through a FolderDrive laid over that same host.
 * Win32 calls made beside them set up a state or judge the result independently. Paths go in as
 * UTF-8, so the fixture tests also lean on the text conversion that has its own round-trip test.
 */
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

#include "host_files_contract.h"
#include "services/files/files.h"
#include "services/files/folder_drive.h"
#include "services/text/error.h"
#include "services/win32/wide_text_win32.h"
#include "support/host_grounds.h"
#include "support/temp_drive.h"

namespace deadkeys {

namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, HostFilesContract, FolderGround<Win32HostFiles>);
}  // namespace contract

namespace {

namespace fs = std::filesystem;

// A path below the drive as the program hands it to the host: UTF-8 bytes.
std::string Utf8Path(const fs::path& path) { return Utf8FromWide(path.wstring()); }

// Binary mode keeps "\r\n" as two bytes, so a comparison sees exactly what is on disk. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ASSERT_TRUE needs a function returning void, and its failure leaves only this helper: the
// calling test is marked failed but runs on.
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
  // The names are sorted so that a test can compare the whole list whatever order the host gives.
  // A failed listing is recorded and what was collected is still returned.
  std::vector<std::string> SystemNames() {
    std::vector<std::string> names;
    EXPECT_EQ(host.ListFolder(Utf8Path(system()), &names), kHostOk);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The order of these members matters: on_host is built from host, so host must come first, and
  // destruction in reverse ends both before the drive goes.
  TempDrive drive;
  Win32HostFiles host;
  FolderDrive on_host{host};
};

// Several Windows errors share one number. ERROR_SHARING_VIOLATION, for one, gives
// kWriteProtected, which is what opening a file held elsewhere must report in the sharing test
// below.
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
      {ERROR_FILE_EXISTS, kFileExists},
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

// The rest of what is missing or in the way is in the contract.
// A folder made for its owner alone: every entry of its access list lets in this user, or the
// system itself (which wine adds to what it reports), and none anyone else.
TEST_F(Win32HostFilesTest, AFolderIsMadeForItsOwnerAlone) {
  HostFiles::Handle folder = -1;
  std::string name;
  ASSERT_EQ(host.OpenFolderOf(Utf8Path(drive.root() / "history"), &folder, &name), kHostOk);
  ASSERT_EQ(host.CreateFolder(folder, name), kHostOk);
  EXPECT_EQ(host.Close(folder), kHostOk);
  std::wstring path = (drive.root() / "history").wstring();
  DWORD size = 0;
  // Called without a buffer, this fails by design but stores the needed size, which the next
  // assertion checks.
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  ASSERT_GT(size, 0u);
  // DWORD elements give the descriptor its alignment, and the extra one covers the remainder of
  // the division: 50 bytes give 50 / 4 + 1 = 13 elements, or 52 bytes.
  std::vector<DWORD> buffer(size / sizeof(DWORD) + 1);
  auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
  ASSERT_TRUE(GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor, size, &size));
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
  // A missing or null list grants everyone full access, unlike an empty list, which grants nobody
  // any.
  ASSERT_TRUE(present && acl) << "a folder without a list would let anyone in";

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD user_size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &user_size);
  std::vector<DWORD> user(user_size / sizeof(DWORD) + 1);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), user_size, &user_size));
  CloseHandle(token);
  // This SID lies inside the user buffer, so the buffer must outlive every comparison below; the
  // token itself is no longer needed.
  PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID system_sid = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                       &system_sid));
  bool mine = false;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    // An entry that denies access lets nobody in, so it cannot break the rule and is passed over.
    if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // The SID is stored inline at the end of the entry, and SidStart is merely its first DWORD, so
    // the field's address is the SID's.
    PSID sid = &allowed->SidStart;
    bool is_me = EqualSid(sid, me);
    EXPECT_TRUE(is_me || EqualSid(sid, system_sid)) << "entry " << i << " lets another in";
    // One entry must carry every bit of FILE_ALL_ACCESS for this user; an entry for the system
    // alone leaves this false.
    mine = mine || (is_me && (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS);
  }
  FreeSid(system_sid);
  EXPECT_TRUE(mine) << "the owner may do everything";
}

TEST_F(Win32HostFilesTest, AMissingFolderOnTheWayAndADeviceAreTheirOwnErrors) {
  Drive::Handle handle = 0;
  EXPECT_EQ(on_host.OpenRead(Utf8Path(drive.root() / "NOPE" / "KBDSP.TXT"), Drive::Reading::kFile,
                             &handle, nullptr),
            kPathNotFound);
  EXPECT_EQ(on_host.OpenRead("NUL", Drive::Reading::kFile, &handle, nullptr), kAccessDenied)
      << "a device is no file";
}

TEST_F(Win32HostFilesTest, AFileInUseElsewhereIsASharingFailure) {
  // The temporary stream closes at the end of this statement, before the exclusive open below
  // could collide with it.
  std::ofstream(Layout(), std::ios::binary) << "old bytes";
  // Share mode 0 refuses every other open until this handle is closed, even one that only reads.
  HANDLE other = CreateFileW(Layout().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  Drive::Handle handle = 0;
  EXPECT_EQ(on_host.OpenRead(Utf8Path(Layout()), Drive::Reading::kFile, &handle, nullptr),
            kWriteProtected);
  EXPECT_EQ(on_host.OpenRead(Utf8Path(Layout()), Drive::Reading::kForUpdate, &handle, nullptr),
            kWriteProtected);
  CloseHandle(other);
}

TEST_F(Win32HostFilesTest, ARewriteKeepsTheOldFilesAttributes) {
  std::ofstream(Layout(), std::ios::binary) << "old bytes";
  SetAttributes(Layout(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  Drive::Handle handle = 0;
  // No read mark is passed, so the replace does not depend on an earlier read.
  ASSERT_EQ(on_host.BeginReplace(Utf8Path(Layout()), nullptr, &handle), kHostOk);
  ASSERT_EQ(on_host.Write(handle, "new\r\nbytes"), kHostOk);
  ReplaceOutcome outcome = on_host.CommitReplace(handle);
  EXPECT_EQ(outcome.committed, kHostOk);
  EXPECT_EQ(outcome.flushed, kHostOk);
  EXPECT_EQ(ReadWhole(Layout()), "new\r\nbytes");
  EXPECT_TRUE(GetFileAttributesW(Layout().c_str()) & FILE_ATTRIBUTE_HIDDEN);
  // The exact list also shows that no staging file stays beside the layout after the commit.
  EXPECT_EQ(SystemNames(), std::vector<std::string>{"KBDSP.KBD"});
}

// Names outside every ANSI code page reach the program as UTF-8 and find their way back.
TEST_F(Win32HostFilesTest, FolderNamesInAnyLanguage) {
  // The last character lies beyond U+FFFF: a surrogate pair in UTF-16 and four bytes in UTF-8.
  const std::wstring name = L"\u0394\u03c1\u03b1\u03ba-\u65e5\u672c-\U0001F600";
  fs::create_directories(drive.root() / name);
  std::ofstream(drive.root() / name / "KBDSP.TXT", std::ios::binary) << "x";
  std::vector<std::string> names;
  ASSERT_EQ(host.ListFolder(Utf8Path(drive.root()), &names), kHostOk);
  std::string utf8 = Utf8FromWide(name);
  ASSERT_NE(std::find(names.begin(), names.end(), utf8), names.end());
  Drive::Handle handle = 0;
  ASSERT_EQ(on_host.OpenRead(Utf8Path(drive.root()) + "/" + utf8 + "/KBDSP.TXT",
                             Drive::Reading::kFile, &handle, nullptr),
            kHostOk);
  EXPECT_EQ(on_host.Close(handle), kHostOk);
}

TEST(WideTextTest, UnicodeAndLoneSurrogatesGoThereAndBack) {
  const std::wstring cases[] = {L"",
                                L"KBDSP.KBD",
                                L"\u00e1\u00f1",
                                L"\u65e5\U0001F600",
                                std::wstring(1, wchar_t(0xD800)) + L"x",
                                L"a" + std::wstring(1, wchar_t(0xDFFF))};
  for (const std::wstring& wide : cases) EXPECT_EQ(WideFromUtf8(Utf8FromWide(wide)), wide);
  // Fixed bytes are needed as well, since two conversions wrong in matching ways would still pass
  // the round trip.
  EXPECT_EQ(Utf8FromWide(L"\u00e1\U0001F600"), "\xc3\xa1\xf0\x9f\x98\x80");
}

// The rest of the same-file rule is in the contract; here, the spellings Windows takes alike.
TEST_F(Win32HostFilesTest, TheSameFileIsKnownByItsIndexWhateverItsSpelling) {
  std::ofstream(Layout(), std::ios::binary) << "same size";
  std::string layout = Utf8Path(Layout());
  EXPECT_TRUE(on_host.SameFile(layout, Utf8Path(system() / "." / "kbdsp.kbd")));
}

// Run only by tests/wine/control_event_wine.sh, which ends it with a console control event
// while the staging file exists: the handler must remove it before the process ends.
TEST(Win32ControlEventTest, DISABLED_HoldsAStagingFileUntilAnEventEndsTheProcess) {
  const char* folder = std::getenv("DEADKEYS_HOLD_FOLDER");
  ASSERT_NE(folder, nullptr);
  Win32HostFiles host;
  FolderDrive on_host(host);
  Drive::Handle handle = 0;
  ASSERT_EQ(on_host.BeginReplace(std::string(folder) + "/KBDSP.KBD", nullptr, &handle), kHostOk);
  // Nothing commits this replace, so the staging file stays in place through the wait below.
  ASSERT_EQ(on_host.Write(handle, "half"), kHostOk);
  std::puts("staging file ready");
  // Output to a pipe or file is buffered, so without the flush a waiting script would not see the
  // line in time.
  std::fflush(stdout);
  // The wait is bounded at 60 seconds, so a lost event ends in a failure instead of a hang.
  Sleep(60000);
  FAIL() << "no control event came";
}

}  // namespace
}  // namespace deadkeys
