// Standard input through the host files: what the program was given, read to its end, with
// standard input itself left open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "services/posix/host_files_posix.h"

namespace deadkeys {
namespace {

// Descriptor 0 replaced by the read end of a pipe holding the bytes, for one test.
class PipedStandardInput {
 public:
  explicit PipedStandardInput(const std::string& bytes) : saved_(dup(STDIN_FILENO)) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
  }
  ~PipedStandardInput() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(StandardInputPosixTest, ReadsAPipeToItsEndAndLeavesStandardInputOpen) {
  PipedStandardInput input("ab \r\ncd");
  PosixHostFiles files;
  HostFiles::Handle handle = 0;
  ASSERT_EQ(files.OpenStandardInput(&handle), kHostOk);
  EXPECT_NE(handle, STDIN_FILENO);
  std::string bytes;
  EXPECT_EQ(files.Read(handle, 64 * 1024, &bytes), kHostOk);
  EXPECT_EQ(bytes, "ab \r\ncd");
  HostEntry entry;
  EXPECT_EQ(files.Identify(handle, &entry), kHostOk);
  EXPECT_EQ(entry.stamp.size, 0);  // a pipe's: what is read is all there is
  EXPECT_EQ(files.Close(handle), kHostOk);
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
}

TEST(StandardInputPosixTest, AClosedStandardInputCannotBeRead) {
  int saved = dup(STDIN_FILENO);
  close(STDIN_FILENO);
  PosixHostFiles files;
  HostFiles::Handle handle = 0;
  EXPECT_NE(files.OpenStandardInput(&handle), kHostOk);
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace
}  // namespace deadkeys
