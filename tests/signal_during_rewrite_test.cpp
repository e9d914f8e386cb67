// An ending signal at any point of an update, with the terminal session's real handlers in
// place: the process ends with 128 + the signal, and the layout file is either untouched or
// wholly rewritten, with no staging file left beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/posix/host_files_posix.h"
#include "services/posix/terminal_posix.h"
#include "support/faulty_host_files.h"
#include "support/layout_samples.h"
#include "support/run_fixture.h"

namespace deadkeys {
namespace {

class SignalDuringRewriteTest : public RunFixture {
 protected:
  // Afresh each time, so that what one run left behind cannot spoil the next.
  void LayOutDrive() {
    std::filesystem::remove_all(drive.root() / "WINDOWS");
    drive.Put(kSpanishLayout, old_layout);
    drive.Put(kSpanishConfig, CommonConfig());
    std::filesystem::remove_all(history.Folder());
  }

  // Runs the update in a child that sends itself the signal right after host call k; returns
  // the child's wait status.
  int RunSignalledAfterCall(int k, int signal_number) {
    return InChild([&] {
      PosixHostFiles real;
      FaultyHostFiles signalling(real);
      signalling.after_call = [k, signal_number](int call) {
        if (call == k) kill(getpid(), signal_number);
      };
      return RunWith(signalling, "1\r");  // reached only if the signal did not end the run
    });
  }

  // Runs body in a child with the terminal session's handlers in place; returns the child's
  // wait status.
  template <typename Body>
  int InChild(Body body) {
    pid_t child = fork();
    if (child == 0) {
      // Only what is safe after fork and never returns into the test framework.
      int quiet = open("/dev/null", O_RDWR);
      TerminalSession session(quiet, quiet);
      _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return status;
  }

  const std::string old_layout = MakeLayout(435);
};

// SIGTERM stands for every signal that ends the run; a few others show they are served alike.
// One test per signal, so that they run side by side.
class SignalAfterAnyCallTest : public SignalDuringRewriteTest,
                               public testing::WithParamInterface<int> {};

TEST_P(SignalAfterAnyCallTest, ASignalAfterAnyHostCallLeavesTheOldFileOrTheWholeNewOne) {
  const int signal_number = GetParam();
  std::vector<FaultyHostFiles::Call> calls;
  std::string new_layout;
  int commit_call = 0;  // the call that put the new layout in place
  {
    LayOutDrive();
    PosixHostFiles real;
    FaultyHostFiles counting(real);
    counting.after_call = [&](int call) {
      if (commit_call == 0 && drive.Read(kSpanishLayout) != old_layout) commit_call = call;
    };
    ASSERT_EQ(RunWith(counting, "1\r"), 0);
    calls = counting.Log();
    new_layout = drive.Read(kSpanishLayout);
  }
  ASSERT_NE(new_layout, old_layout);
  ASSERT_NE(commit_call, 0);
  const std::string layout_path = (drive.root() / kSpanishLayout).string();

  {
    for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
      HostCall call = calls[static_cast<std::size_t>(k - 1)].what;
      SCOPED_TRACE("signal " + std::to_string(signal_number) + " after call " + std::to_string(k) +
                   ", " + HostCallName(call));
      LayOutDrive();
      int status = RunSignalledAfterCall(k, signal_number);
      ASSERT_TRUE(WIFEXITED(status)) << "died without its handler, status " << status;
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
      std::string now = drive.Read(kSpanishLayout);
      EXPECT_EQ(now, k >= commit_call ? new_layout : old_layout);
      // The copy is on disk before the rename; one left beside the old file never took effect.
      EXPECT_EQ(history.Broken(layout_path, old_layout, new_layout, now), std::nullopt);
      EXPECT_EQ(SystemFolder(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalAfterAnyCallTest,
                         testing::Values(SIGTERM, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN + 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGRTMIN + 1
                                      ? std::string("SIGRTMIN_1")
                                      : std::string("SIG") + sigabbrev_np(info.param);
                         });

// A layout bigger than the file-size limit: the write fails as on a full disk, instead of the
// signal for the limit ending the run with the staging file left behind.
TEST_F(SignalDuringRewriteTest, AWriteOverTheFileSizeLimitFailsAsADiskFull) {
  LayOutDrive();
  int status = InChild([this] {
    rlimit limit{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 99;
    int run_status = Run("1\r");
    return LastingRows() == std::vector<std::string>{" 61           error no previsto"} ? run_status
                                                                                        : 100;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "died of the limit's signal, status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << "100: another message than error 61";
  EXPECT_EQ(drive.Read(kSpanishLayout), old_layout);
  EXPECT_EQ(SystemFolder(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

}  // namespace
}  // namespace deadkeys
