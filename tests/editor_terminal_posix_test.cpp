/*
 * Runs the editor's terminal on a pseudo-terminal and checks both the bytes it draws and the keys
 * it reads. The first test is one session whose steps build on each other: each frame is compared
 * with the one shown before, and output is read after each step so that it does not mix with the
 * next. The second test checks the reasons given when a stream or TERM rules the editor out.
 */
#include "services/posix/editor_terminal_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/key_printing.h"
#include "support/pseudo_terminal.h"

namespace deadkeys {
namespace {

using std::chrono::milliseconds;

termios SettingsOf(int fd) {
  termios settings{};
  tcgetattr(fd, &settings);
  return settings;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PosixEditorTerminalTest, TakesTheTerminalDrawsReadsKeysAndGivesItBack) {
  testing::PseudoTerminal terminal;
  // Taken before the editor exists, to compare with what is left once it is gone.
  termios before = SettingsOf(terminal.follower());
  {
    // The editor's destructor gives the terminal back, so the inner block must close before the
    // checks on the restored settings.
    PosixEditorTerminal editor(terminal.follower(), terminal.follower());
    EXPECT_FALSE(SettingsOf(terminal.follower()).c_lflag & ICANON) << "keys one by one";
    EXPECT_FALSE(SettingsOf(terminal.follower()).c_lflag & ISIG) << "Ctrl-Z and Ctrl-C as keys";
    std::string taken = terminal.ReadOutput(milliseconds(50));
    EXPECT_TRUE(Contains(taken, "\x1b[?1049h")) << "the alternate screen";
    EXPECT_TRUE(Contains(taken, "\x1b[?25l")) << "the cursor hidden";

    EXPECT_EQ(editor.Size(), (WindowSize{25, 80}));
    // The two numbers are a half-open range shown in reverse video: 0 to 3 of "second" puts "sec"
    // between the codes 7m and 27m. A first frame also clears the screen.
    editor.Show({{"first"}, {"second", 0, 3}});
    EXPECT_EQ(terminal.ReadOutput(milliseconds(50)),
              "\x1b[0m\x1b[2J\x1b[1;1Hfirst\x1b[K\x1b[2;1H\x1b[7msec\x1b[27mond\x1b[K");
    // Just the range moves, to "ond", so row 2 is sent again and row 1 is not.
    editor.Show({{"first"}, {"second", 3, 6}});
    EXPECT_EQ(terminal.ReadOutput(milliseconds(50)), "\x1b[2;1Hsec\x1b[7mond\x1b[27m\x1b[K")
        << "only the changed row";

    // Three keys arrive in one write, so the bytes after the first must be kept for the later
    // ReadKey calls.
    terminal.Type("\x1b[3~\x1a\xc3\xa7");
    EXPECT_EQ(editor.ReadKey(), (EditorKey{EditorKey::kDelete}));
    EXPECT_EQ(editor.ReadKey(), (EditorKey{EditorKey::kUndo}));
    EXPECT_EQ(editor.ReadKey(), (EditorKey{EditorKey::kCharacter, U'\u00E7'}));
    // The clock starts before the byte is typed, so no part of the wait goes unmeasured.
    auto start = std::chrono::steady_clock::now();
    terminal.Type("\x1b");
    EXPECT_EQ(editor.ReadKey(), (EditorKey{EditorKey::kEscape}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, PosixKeyReader::kSequenceWait)
        << "told from a sequence by the short wait";

    // A resize is a key of its own, and the next frame draws the whole window.
    terminal.SetSize(30, 100);
    // Raised by the test itself, so that the signal does not depend on this being the process's
    // controlling terminal.
    raise(SIGWINCH);
    EXPECT_EQ(editor.ReadKey(), (EditorKey{EditorKey::kResized}));
    EXPECT_EQ(editor.Size(), (WindowSize{30, 100}));
    // The same rows as in the last frame: without the resize there would be no changed row to
    // send.
    editor.Show({{"first"}, {"second", 3, 6}});
    EXPECT_TRUE(terminal.ReadOutput(milliseconds(50)).starts_with("\x1b[0m\x1b[2J\x1b[1;1Hfirst"));
  }
  std::string given_back = terminal.ReadOutput(milliseconds(50));
  EXPECT_TRUE(Contains(given_back, "\x1b[?1049l")) << given_back;
  EXPECT_TRUE(Contains(given_back, "\x1b[?25h"));
  termios after = SettingsOf(terminal.follower());
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

// Each pipe end is paired with a real terminal on the other stream, so only one stream can be the
// reason.
TEST(PosixEditorTerminalTest, SaysWhyTheStandardStreamsCannotHoldIt) {
  testing::PseudoTerminal terminal;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(WhyNoEditorTerminal(fds[0], terminal.follower()),
            "standard input is not a terminal; the editor reads its keys there");
  EXPECT_EQ(WhyNoEditorTerminal(terminal.follower(), fds[1]),
            "standard output is not a terminal; the editor draws there");
  close(fds[0]);
  close(fds[1]);

  const char* term = std::getenv("TERM");
  // Copied, because changing the environment may invalidate what getenv returned; the pointer
  // itself is used later only to tell whether TERM was set.
  std::string saved = term ? term : "";
  setenv("TERM", "dumb", 1);
  EXPECT_EQ(WhyNoEditorTerminal(terminal.follower(), terminal.follower()),
            "the terminal's type is dumb, so the editor cannot be drawn on it");
  unsetenv("TERM");
  EXPECT_EQ(WhyNoEditorTerminal(terminal.follower(), terminal.follower()),
            "the terminal's type is not set (TERM), so the editor cannot be drawn on it");
  if (term) setenv("TERM", saved.c_str(), 1);
}

}  // namespace
}  // namespace deadkeys
