// Signals and the file-size limit during kbdtable's writes, in forked children with the host's
// files as kbdtable makes them and no terminal session: the layout is the old file or the
// whole new one, and no staging file is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kbdtable/kbdtable_program.h"
#include "services/host/host_factory.h"
#include "support/apply_run.h"
#include "support/faulty_host_files.h"
#include "support/sample_drive.h"
#include "support/temp_drive.h"

namespace deadkeys {
namespace {

// The signals sent by hand after each host call: an ending one ends the program as it would
// have, after the staging file is removed; SIGPIPE and SIGXFSZ are ignored, so the rewrite
// goes through (a write they would have stopped fails instead, below).
// One test per signal, so that they run side by side.
class KbdtableSignalAfterAnyCallTest : public ::testing::TestWithParam<int> {};

TEST_P(KbdtableSignalAfterAnyCallTest, ASignalAfterAnyHostCallLeavesTheOldFileOrTheWholeNewOne) {
  ApplyRun run;
  std::unique_ptr<HostFiles> real = MakeHostFiles();
  std::vector<HostCall> calls = run.CallsOfAGoodRun(*real);
  ASSERT_FALSE(calls.empty()) << run.said;

  struct Case {
    int signal_number;
    bool ends;
  } c = {GetParam(), GetParam() != SIGPIPE && GetParam() != SIGXFSZ};
  ASSERT_NE(run.commit_call, 0);
  {
    for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
      HostCall call = calls[static_cast<std::size_t>(k - 1)];
      SCOPED_TRACE("signal " + std::to_string(c.signal_number) + " after call " +
                   std::to_string(k) + ", " + HostCallName(call));
      bool committed = k >= run.commit_call;
      run.LayOut();
      pid_t child = fork();
      if (child == 0) {
        dup2(open("/dev/null", O_RDWR), 2);
        FaultyHostFiles signalling(*real);
        int signal_number = c.signal_number;
        signalling.after_call = [k, signal_number](int made) {
          if (made == k) kill(getpid(), signal_number);
        };
        _exit(run.Apply(signalling));  // reached only if the signal did not end it
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      if (c.ends) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "not ended by the signal, status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal_number);
        EXPECT_EQ(run.Layout(), committed ? run.new_layout : run.old_layout);
      } else {
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(run.Layout(), run.new_layout);
      }
      // The old bytes are on disk before the rename; an entry left beside the old file shows
      // it never took effect.
      EXPECT_EQ(run.Broken(), std::nullopt);
      EXPECT_TRUE(run.OnlyTheTwoFiles());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, KbdtableSignalAfterAnyCallTest,
                         ::testing::Values(SIGTERM, SIGPIPE, SIGXFSZ),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string("SIG") + sigabbrev_np(info.param);
                         });

// Every command that writes a file, under a file-size limit below the file's size: the write
// fails as on a full disk, status 1, the staging file removed and the old file as it was,
// instead of the limit's signal ending the program with the staging file left behind.
TEST(KbdtableApplySignalTest, AWriteOverTheFileSizeLimitFailsAsADiskFull) {
  TempDrive folder;
  const std::string layout = testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD");
  std::string root = folder.root().string() + "/";
  struct Case {
    std::vector<std::string> arguments;
    std::string written;
  } cases[] = {
      {{"apply", "--no-history", root + "KBDSP.TXT", root + "KBDSP.KBD"}, root + "KBDSP.KBD"},
      {{"export", root + "KBDSP.KBD", "-o", root + "out.txt"}, root + "out.txt"},
      {{"card", root + "KBDSP.KBD", "-o", root + "card.html"}, root + "card.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    folder.Put("KBDSP.KBD", layout);
    folder.Put("KBDSP.TXT", testing::SampleFile("WINDOWS/SYSTEM/KBDSP.TXT"));
    pid_t child = fork();
    if (child == 0) {
      std::unique_ptr<HostFiles> files = MakeHostFiles();
      rlimit limit{64, 64};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
      std::ostringstream out, err;
      KbdtableHost host{*files, out, err};
      int status = RunKbdtable(c.arguments, host);
      _exit(err.str() == "kbdtable: " + c.written + ": cannot write: disk full\n" ? status : 100);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "died of the limit's signal, status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << "100: another message than a full disk";
    EXPECT_EQ(folder.Read("KBDSP.KBD"), layout);
    EXPECT_EQ(folder.List(""), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
  }
}

}  // namespace
}  // namespace deadkeys
