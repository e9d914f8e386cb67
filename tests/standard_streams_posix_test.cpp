#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "services/host/standard_streams.h"
#include "services/posix/console_host_posix.h"

namespace deadkeys {
namespace {

bool IsNullDevice(int fd) {
  struct stat opened {
  }, null_device{};
  return fstat(fd, &opened) == 0 && stat("/dev/null", &null_device) == 0 &&
         S_ISCHR(opened.st_mode) && opened.st_rdev == null_device.st_rdev;
}

// A child started with some of its standard descriptors closed: they are the null device once
// the streams are prepared, the host's own pipe takes none of them, and the keyboard finds its
// input ended instead of waiting for ever on that pipe.
TEST(StandardStreamsTest, ClosedStandardDescriptorsBecomeTheNullDevice) {
  const std::vector<std::vector<int>> cases = {{0}, {0, 1}, {0, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    std::string what = "closed:";
    for (int fd : closed) what += " " + std::to_string(fd);
    SCOPED_TRACE(what);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(5);  // a hang ends the child with 128 + SIGALRM
      for (int fd : closed) close(fd);
      OpenMissingStandardStreams();
      for (int fd : closed) {
        if (!IsNullDevice(fd)) _exit(10 + fd);
      }
      {
        std::unique_ptr<PosixConsoleHost> host = MakePosixConsoleHost(STDIN_FILENO, STDOUT_FILENO);
        if (host->Parts().keyboard.ReadKey().kind != Key::kEndOfInput) _exit(20);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 + N: descriptor N not the null device; 20: a key came; "
           "142: the keyboard hung";
  }
}

TEST(StandardStreamsTest, OpenDescriptorsAreLeftAsTheyAre) {
  int before = fcntl(STDERR_FILENO, F_GETFL);
  int probe = open("/dev/null", O_RDONLY);
  close(probe);
  OpenMissingStandardStreams();
  EXPECT_EQ(fcntl(STDERR_FILENO, F_GETFL), before);
  int next = open("/dev/null", O_RDONLY);
  EXPECT_EQ(next, probe) << "nothing else was opened";
  close(next);
}

}  // namespace
}  // namespace deadkeys
