// Standard input through the host files on Windows: a pipe read to its end (its writer gone),
// with the standard input handle itself left open.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "services/win32/host_files_win32.h"

namespace deadkeys {
namespace {

TEST(StandardInputWin32Test, ReadsAPipeToItsEndAndLeavesStandardInputOpen) {
  HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  const std::string written = "ab \r\ncd";
  DWORD count = 0;
  ASSERT_TRUE(
      WriteFile(write_end, written.data(), static_cast<DWORD>(written.size()), &count, nullptr));
  CloseHandle(write_end);
  SetStdHandle(STD_INPUT_HANDLE, read_end);
  {
    Win32HostFiles files;
    HostFiles::Handle handle = 0;
    ASSERT_EQ(files.OpenStandardInput(&handle), kHostOk);
    std::string bytes;
    EXPECT_EQ(files.Read(handle, 64 * 1024, &bytes), kHostOk);
    EXPECT_EQ(bytes, written);
    HostEntry entry;
    EXPECT_EQ(files.Identify(handle, &entry), kHostOk);
    EXPECT_EQ(entry.stamp.size, 0);  // a pipe's: what is read is all there is
    EXPECT_EQ(files.Close(handle), kHostOk);
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(read_end, &flags));  // still open
  }
  SetStdHandle(STD_INPUT_HANDLE, saved);
  CloseHandle(read_end);
}

}  // namespace
}  // namespace deadkeys
