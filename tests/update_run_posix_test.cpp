// Whole runs that need POSIX: a user without the right to write the layout.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/layout_samples.h"
#include "support/run_fixture.h"

namespace deadkeys {
namespace {

using UpdateRunPosixTest = RunFixture;

// Runs the program in a child process that has given up root (anyone else is unprivileged
// already); returns its exit status, or -1 when the child could not become unprivileged.
int RunAsUnprivilegedChild(const std::function<int()>& run) {
  pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(99);
    }
    _exit(run());
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 99) return -1;
  return WEXITSTATUS(status);
}

TEST_F(UpdateRunPosixTest, ALayoutTheUserMayNotWriteIsRefusedAtStageOne) {
  std::string old = MakeLayout(435);
  drive.Put(kSpanishLayout, old);
  drive.Put(kSpanishConfig, CommonConfig());
  namespace fs = std::filesystem;
  for (const char* folder : {"", "WINDOWS", "WINDOWS/SYSTEM"}) {
    fs::permissions(drive.root() / folder, fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
  }
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the files to another user";
  // The files stay root's, readable by all: the unprivileged user may read but not write.
  int status = RunAsUnprivilegedChild([this] {
    int run_status = Run("1\r");
    bool refused_at_stage_one = Row(11) == " 75           error no previsto";
    return refused_at_stage_one ? run_status : 100;
  });
  if (status == -1) GTEST_SKIP() << "this host does not let a test give up root";
  EXPECT_EQ(status, 1) << "100 means another message than error 75";
  EXPECT_EQ(drive.Read(kSpanishLayout), old);
  EXPECT_EQ(SystemFolder(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

}  // namespace
}  // namespace deadkeys
