/*
 * Drives TerminalSession on a pseudo-terminal and checks what it does to the terminal's settings,
 * its output and the process's signal handling. The follower end serves as the session's input and
 * output, while the test types and reads at the other end. Sessions that end normally run in this
 * process, one after another, since a second live one throws. Endings by signal, and the stop and
 * continue, run in a forked child that shares the terminal; the parent then judges the wait
 * status, the settings, the output and, for endings, the staging file.
 */
#include "services/posix/terminal_posix.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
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

// Starts from zeros, so a descriptor that is no terminal gives all-zero settings instead of stray
// memory.
termios SettingsOf(int fd) {
  termios settings{};
  tcgetattr(fd, &settings);
  return settings;
}

// Goes field by field because the struct may hold padding, whose bytes mean nothing. Any separate
// line speed fields are not compared.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// With wait_ms 0 this asks without blocking. A hang-up or an error on the descriptor counts as
// readable too, since poll reports those unasked.
bool Readable(int fd, int wait_ms) {
  pollfd in{fd, POLLIN, 0};
  return poll(&in, 1, wait_ms) > 0;
}

TEST(TerminalSessionTest, RawWhileItLastsAndExactlyAsBeforeAfter) {
  testing::PseudoTerminal terminal;
  termios before = SettingsOf(terminal.follower());
  {
    // The inner scope ends the session, so the comparison after it sees what the destructor left.
    TerminalSession session(terminal.follower(), terminal.follower());
    EXPECT_TRUE(session.InputIsTerminal());
    termios raw = SettingsOf(terminal.follower());
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ISIG) << "Ctrl-C must come as a key";
    EXPECT_EQ(raw.c_oflag, before.c_oflag) << "output is left as it was";
  }
  EXPECT_TRUE(SameSettings(SettingsOf(terminal.follower()), before));
  EXPECT_EQ(terminal.ReadOutput(std::chrono::milliseconds(20)), "")
      << "no graphics, nothing to undo";
}

TEST(TerminalSessionTest, KeysTypedBeforeTheStartAreKept) {
  testing::PseudoTerminal terminal;
  terminal.Type("12");  // no Enter yet: still in the terminal's line buffer
  ASSERT_EQ(terminal.ReadOutput(), "12") << "the echo shows the line buffer has them";
  TerminalSession session(terminal.follower(), terminal.follower());
  // In line mode these two bytes would stay unreadable until Enter. Raw mode must release them,
  // and a switch that flushed pending input, as TCSAFLUSH does, would lose them.
  ASSERT_TRUE(Readable(terminal.follower(), 1000));
  // Zero-filled, so the two bytes read are already a terminated string for the comparison.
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
    // The destructor follows this call, so giving back must work twice over even when nothing was
    // taken.
    session.RestoreAll();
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
  // raise returns only after the handler has run in this thread, so the descriptor must be
  // readable at once, with no wait.
  EXPECT_TRUE(Readable(session.ResizeWakeFd(), 0));
  EXPECT_TRUE(session.TakeResize());
  // Taking the resize must also drain the descriptor; a byte left there would end every later wait
  // immediately.
  EXPECT_FALSE(Readable(session.ResizeWakeFd(), 0));
  EXPECT_FALSE(session.TakeResize());
}

// Resets the colours, shows the cursor and leaves the alternate screen, in that order: the reverse
// of the order in which the tests apply the changes.
const std::string kLeaveGraphics = "\x1b[0m\x1b[?25h\x1b[?1049l";

TEST(TerminalSessionTest, EachChangeIsMadeOnceAndTheEndUndoesThemLastFirst) {
  testing::PseudoTerminal terminal;
  termios before = SettingsOf(terminal.follower());
  TerminalSession session(terminal.follower(), terminal.follower());
  // Three changes but two sequences: kColours writes nothing when it is applied and shows up only
  // in the undoing, as the colour reset.
  session.Apply(
      {TerminalChange::kAlternateScreen, TerminalChange::kHiddenCursor, TerminalChange::kColours});
  EXPECT_EQ(terminal.ReadOutput(), "\x1b[?1049h\x1b[?25l") << "in one write";
  // The alternate screen was entered by the call above, and raw input by the constructor, so
  // neither may be made again.
  session.Apply({TerminalChange::kAlternateScreen, TerminalChange::kRawInput});
  EXPECT_EQ(terminal.ReadOutput(std::chrono::milliseconds(20)), "") << "made already";
  session.RestoreAll();
  EXPECT_EQ(terminal.ReadOutput(), kLeaveGraphics);
  EXPECT_TRUE(SameSettings(SettingsOf(terminal.follower()), before))
      << "raw mode, the first change, last";
  session.RestoreAll();
  EXPECT_EQ(terminal.ReadOutput(std::chrono::milliseconds(20)), "") << "nothing left to undo";
}

TEST(TerminalSessionTest, EndingWhileTheGraphicsModeShowsLeavesIt) {
  testing::PseudoTerminal terminal;
  {
    TerminalSession session(terminal.follower(), terminal.follower());
    session.Apply({TerminalChange::kAlternateScreen, TerminalChange::kHiddenCursor,
                   TerminalChange::kColours});
    // Takes the entering sequences out of the way, so that the check after the scope sees only
    // what the destructor wrote.
    terminal.ReadOutput();
  }
  EXPECT_EQ(terminal.ReadOutput(), kLeaveGraphics);
}

TEST(TerminalSessionTest, EachSignalIsTakenUnlessIgnoredAtStart) {
  struct Case {
    int signal_number;
    bool ignored_at_start;
    void (*during)(int);  // nullptr: the session's own handler
  } cases[] = {
      {SIGHUP, true, SIG_IGN},                              // nohup
      {SIGUSR1, true, SIG_IGN},  {SIGTTOU, true, SIG_IGN},  // a job-control shell's background job
      {SIGTERM, false, nullptr}, {SIGUSR2, false, nullptr}, {SIGTSTP, false, nullptr},
      {SIGXFSZ, false, SIG_IGN},  // a write over the size limit fails instead
      {SIGPIPE, false, SIG_IGN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal_number);
    struct sigaction start {
    }, old{}, during{};
    // Must be set before the session is built: the cases tell apart signals ignored at that
    // moment, which stay ignored, from those at their default, which get a handler or are set to
    // be ignored.
    start.sa_handler = c.ignored_at_start ? SIG_IGN : SIG_DFL;
    sigaction(c.signal_number, &start, &old);
    testing::PseudoTerminal terminal;
    {
      TerminalSession session(terminal.follower(), terminal.follower());
      // A null new action only queries, so the session's own setting stays in place.
      sigaction(c.signal_number, nullptr, &during);
      if (c.during) {
        EXPECT_EQ(during.sa_handler, c.during);
      } else {
        EXPECT_NE(during.sa_handler, SIG_DFL);
        EXPECT_NE(during.sa_handler, SIG_IGN);
      }
    }
    // Puts back what the test process had, so that one case does not leak into the next.
    sigaction(c.signal_number, &old, nullptr);
  }
}

// How a child ends, run with the terminal taken and a staging file recorded.
struct ChildEnd {
  // The raw status from waitpid, to be read with WIFEXITED, WIFSIGNALED and their companions.
  int status = 0;
  bool settings_back = false;
  std::string output;
  // Starts as true, so a result never filled in counts as a failed cleanup.
  bool staging_left = true;
};

// Runs body in a child that holds a session in graphics mode, and collects what the child left
// behind. The terminal is opened before the fork, so the parent's own descriptors keep it alive
// after the child is gone. Body is expected to end the process; if it returns, the child exits
// with 1, which none of the callers accept.
template <typename Body>
ChildEnd RunChild(Body body) {
  testing::PseudoTerminal terminal;
  termios before = SettingsOf(terminal.follower());
  char staging[] = "/tmp/deadkeys-staging-XXXXXX";
  int staging_fd = mkstemp(staging);
  close(staging_fd);
  ChildEnd end;
  pid_t child = fork();
  if (child == 0) {
    // Set in the child only; the limit of the test process stays as it was.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // the faults below must not leave core files
    TerminalSession session(terminal.follower(), terminal.follower());
    SetSignalCleanupFile(staging);
    session.Apply({TerminalChange::kAlternateScreen, TerminalChange::kHiddenCursor,
                   TerminalChange::kColours});
    body();
    _exit(1);  // the handler never came back
  }
  // The child must be gone before anything is looked at, or its cleanup might be only half done.
  waitpid(child, &end.status, 0);
  end.settings_back = SameSettings(SettingsOf(terminal.follower()), before);
  end.output = terminal.ReadOutput();
  end.staging_left = access(staging, F_OK) == 0;
  unlink(staging);
  return end;
}

// Every signal that would end the process, each in a child of its own: the terminal and the
// staging file must be cleaned up and the exit status must tell the signal.
TEST(TerminalSessionTest, AnEndingSignalGivesEverythingBack) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                            SIGPROF, SIGXCPU, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    SCOPED_TRACE(signal_number);
    ChildEnd end = RunChild([signal_number] { raise(signal_number); });
    ASSERT_TRUE(WIFEXITED(end.status));
    // The shell's convention for a death by signal, given here as an ordinary exit: SIGINT is 2,
    // so 130, and SIGTERM is 15, so 143.
    EXPECT_EQ(WEXITSTATUS(end.status), 128 + signal_number);
    EXPECT_TRUE(end.settings_back);
    // An exact match, so undoing the changes twice would fail as surely as not undoing them.
    EXPECT_EQ(end.output, "\x1b[?1049h\x1b[?25l" + kLeaveGraphics);
    EXPECT_FALSE(end.staging_left);
  }
}

TEST(TerminalSessionTest, AnEndingThatNoSignalBringsEndsAsTheSignalWould) {
  // Calls the ending directly, with no signal raised; SIGHUP is 1, so the status must be 129.
  ChildEnd end = RunChild([] { TerminalSession::EndAsSignalled(SIGHUP); });
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(WEXITSTATUS(end.status), 128 + SIGHUP);
  EXPECT_TRUE(end.settings_back);
  EXPECT_TRUE(end.output.ends_with(kLeaveGraphics));
  EXPECT_FALSE(end.staging_left);
}

// SIGTSTP gives the terminal back before the process stops; SIGCONT takes it again and asks
// for a repaint (the terminal here is no controlling terminal, so there is no foreground to
// wait for).
TEST(TerminalSessionTest, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
  testing::PseudoTerminal terminal;
  termios before = SettingsOf(terminal.follower());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);  // a group with its parent outside, or the stop would be discarded
    TerminalSession session(terminal.follower(), terminal.follower());
    session.Apply({TerminalChange::kAlternateScreen, TerminalChange::kHiddenCursor,
                   TerminalChange::kColours});
    // Clears any resize already pending, so that the one taken after the stop can come only from
    // the continue.
    session.TakeResize();
    // The process stops inside this call, which returns once SIGCONT has arrived.
    raise(SIGTSTP);
    bool repaint = session.TakeResize();
    char key = 0;
    // Exit statuses tell the outcomes apart: 3 for a failed read, 2 for no repaint, 0 for success.
    // _exit skips the session's destructor.
    if (read(terminal.follower(), &key, 1) != 1) _exit(3);  // waits for the test's checks
    _exit(repaint ? 0 : 2);
  }
  int status = 0;
  // Without WUNTRACED this would wait for an exit that cannot come, as the child is stopped.
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(terminal.ReadOutput(), "\x1b[?1049h\x1b[?25l" + kLeaveGraphics);
  EXPECT_TRUE(SameSettings(SettingsOf(terminal.follower()), before)) << "given back while stopped";
  kill(child, SIGCONT);
  EXPECT_EQ(terminal.ReadOutput(), "\x1b[?1049h\x1b[?25l") << "the alternate screen again";
  // Looked at only after the sequences have arrived, by which time raw mode must be back.
  termios again = SettingsOf(terminal.follower());
  EXPECT_FALSE(again.c_lflag & ICANON) << "raw again";
  // One key without Enter is enough for the child's read, because the terminal is raw again.
  terminal.Type("k");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no repaint was asked for";
}

// A fault is cleaned up after too, and then ends the process as it would have without us, so
// that its cause (and a core dump, where allowed) is not lost.
TEST(TerminalSessionTest, AFaultGivesEverythingBackThenTakesItsDefaultAction) {
  for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(signal_number);
    ChildEnd end = RunChild([signal_number] { raise(signal_number); });
    // Unlike the ending signals above, a fault must show as a death by signal, not as an exit with
    // 128 plus its number.
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), signal_number);
    EXPECT_TRUE(end.settings_back);
    EXPECT_TRUE(end.output.ends_with(kLeaveGraphics));
    EXPECT_FALSE(end.staging_left);
  }
}

}  // namespace
}  // namespace deadkeys
