#include "services/posix/terminal_posix.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "services/posix/signal_cleanup_posix.h"
#include "support/pseudo_terminal.h"

namespace deadkeys {
namespace {

termios SettingsOf(int fd) {
  termios settings{};
  tcgetattr(fd, &settings);
  return settings;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool Readable(int fd, int wait_ms) {
  pollfd in{fd, POLLIN, 0};
  return poll(&in, 1, wait_ms) > 0;
}

TEST(TerminalSessionTest, RawWhileItLastsAndExactlyAsBeforeAfter) {
  testing::PseudoTerminal terminal;
  termios before = SettingsOf(terminal.follower());
  {
    TerminalSession session(terminal.follower(), terminal.follower());
    EXPECT_TRUE(session.InputIsTerminal());
    termios raw = SettingsOf(terminal.follower());
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ISIG) << "Ctrl-C must come as a key";
    EXPECT_EQ(raw.c_oflag, before.c_oflag) << "output is left as it was";
  }
  EXPECT_TRUE(SameSettings(SettingsOf(terminal.follower()), before));
  EXPECT_EQ(terminal.ReadOutput(std::chrono::milliseconds(20)), "") << "no graphics, nothing to undo";
}

TEST(TerminalSessionTest, KeysTypedBeforeTheStartAreKept) {
  testing::PseudoTerminal terminal;
  terminal.Type("12");  // no Enter yet: still in the terminal's line buffer
  ASSERT_EQ(terminal.ReadOutput(), "12") << "the echo shows the line buffer has them";
  TerminalSession session(terminal.follower(), terminal.follower());
  ASSERT_TRUE(Readable(terminal.follower(), 1000));
  char typed[8] = {};
  EXPECT_EQ(read(terminal.follower(), typed, sizeof typed), 2);
  EXPECT_STREQ(typed, "12");
}

TEST(TerminalSessionTest, AnInputThatIsNoTerminalIsLeftAlone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    TerminalSession session(fds[0], fds[1]);
    EXPECT_FALSE(session.InputIsTerminal());
    session.RestoreInput();
  }
  close(fds[0]);
  close(fds[1]);
}

TEST(TerminalSessionTest, OnlyOneAtATime) {
  testing::PseudoTerminal terminal;
  TerminalSession session(terminal.follower(), terminal.follower());
  EXPECT_THROW(TerminalSession(terminal.follower(), terminal.follower()), std::logic_error);
}

TEST(TerminalSessionTest, AResizeWakesTheWaitsOnce) {
  testing::PseudoTerminal terminal;
  TerminalSession session(terminal.follower(), terminal.follower());
  EXPECT_FALSE(session.TakeResize());
  raise(SIGWINCH);
  EXPECT_TRUE(Readable(session.ResizeWakeFd(), 0));
  EXPECT_TRUE(session.TakeResize());
  EXPECT_FALSE(Readable(session.ResizeWakeFd(), 0));
  EXPECT_FALSE(session.TakeResize());
}

TEST(TerminalSessionTest, EndingWhileTheGraphicsModeShowsLeavesIt) {
  testing::PseudoTerminal terminal;
  {
    TerminalSession session(terminal.follower(), terminal.follower());
    session.SetGraphicsShown(true);
  }
  EXPECT_EQ(terminal.ReadOutput(), "\x1b[0m\x1b[?25h\x1b[?1049l");
}

TEST(TerminalSessionTest, HandlersAndIgnoredSignalsAreGivenBack) {
  struct sigaction ignore {}, old_hup {}, during {}, after {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &old_hup);
  testing::PseudoTerminal terminal;
  {
    TerminalSession session(terminal.follower(), terminal.follower());
    sigaction(SIGHUP, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN) << "a hangup ignored by whoever started us stays ignored";
  }
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
  sigaction(SIGHUP, &old_hup, nullptr);
}

// Each ending signal in a child of its own: the terminal and the staging file must be
// cleaned up and the exit status must tell the signal.
TEST(TerminalSessionTest, AnEndingSignalGivesEverythingBack) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    testing::PseudoTerminal terminal;
    termios before = SettingsOf(terminal.follower());
    char staging[] = "/tmp/deadkeys-staging-XXXXXX";
    int staging_fd = mkstemp(staging);
    ASSERT_GE(staging_fd, 0);
    close(staging_fd);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      TerminalSession session(terminal.follower(), terminal.follower());
      SetSignalCleanupFile(staging);
      session.SetGraphicsShown(true);
      raise(signal_number);
      _exit(1);  // the handler never came back
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
    EXPECT_TRUE(SameSettings(SettingsOf(terminal.follower()), before));
    EXPECT_EQ(terminal.ReadOutput(), "\x1b[0m\x1b[?25h\x1b[?1049l");
    EXPECT_NE(access(staging, F_OK), 0) << "staging file left behind";
    unlink(staging);
  }
}

}  // namespace
}  // namespace deadkeys
