// An ending signal right after any host call of kbdtable apply, in a forked child with the
// host's files as kbdtable makes them and no signal handlers of its own: the signal still ends
// the program, the layout is the old file or the whole new one, and no staging file is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "services/host/host_factory.h"
#include "support/apply_run.h"
#include "support/faulty_host_files.h"

namespace deadkeys {
namespace {

TEST(KbdtableApplySignalTest, ASignalAfterAnyHostCallLeavesTheOldFileOrTheWholeNewOne) {
  ApplyRun run;
  std::unique_ptr<HostFiles> real = MakeHostFiles();
  std::vector<HostCall> calls = run.CallsOfAGoodRun(*real);
  ASSERT_FALSE(calls.empty()) << run.said;

  ASSERT_NE(run.commit_call, 0);
  for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
    HostCall call = calls[static_cast<std::size_t>(k - 1)];
    SCOPED_TRACE("SIGTERM after call " + std::to_string(k) + ", " + HostCallName(call));
    bool committed = k >= run.commit_call;
    run.LayOut();
    pid_t child = fork();
    if (child == 0) {
      dup2(open("/dev/null", O_RDWR), 2);
      FaultyHostFiles signalling(*real);
      signalling.after_call = [k](int made) {
        if (made == k) kill(getpid(), SIGTERM);
      };
      _exit(run.Apply(signalling));  // reached only if the signal did not end it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "not ended by the signal, status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(run.Layout(), committed ? run.new_layout : run.old_layout);
    // The old bytes are on disk before the rename; an entry left beside the old file shows
    // it never took effect.
    EXPECT_EQ(run.Broken(), std::nullopt);
    EXPECT_TRUE(run.OnlyTheTwoFiles());
  }
}

}  // namespace
}  // namespace deadkeys
