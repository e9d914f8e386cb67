/*
 * Runs the POSIX console host on real descriptors and looks at what comes out at the far end.
 * Pipes get plain rows and undecoded keys; a pseudo terminal gets escape sequences decoded, a
 * switch to another screen and its old settings back at EndOfRun.
 */
#include "services/posix/console_host_posix.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "support/key_printing.h"
#include "support/pseudo_terminal.h"

namespace deadkeys {
namespace {

TEST(PosixConsoleHostTest, PipesGetATranscriptAndPlainKeys) {
  int input[2], output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(write(input[1], "\x1b[D", 3), 3);
  // With the last write end closed, a read past the three bytes meets the end of input instead of
  // waiting.
  close(input[1]);
  {
    std::unique_ptr<PosixConsoleHost> host = MakePosixConsoleHost(input[0], output[1]);
    ConsoleHost parts = host->Parts();
    EXPECT_EQ(parts.keyboard.ReadKey(), (Key{Key::kEraseAll, 0}))
        << "a pipe has no escape sequences";
    parts.display.EnterGraphicsMode();
    parts.display.FinishRow(ByteString("row"));
    parts.display.EndOfRun({});
  }
  // Closed once the host is gone, so that the read below cannot block if nothing was written.
  close(output[1]);
  char written[64] = {};
  // Four bytes are the row and its line feed, so entering graphics mode wrote nothing to the pipe.
  EXPECT_EQ(read(output[0], written, sizeof written), 4);
  EXPECT_STREQ(written, "row\n");
  close(input[0]);
  close(output[0]);
}

TEST(PosixConsoleHostTest, ATerminalGetsTheGridAndDecodedKeysAndIsGivenBack) {
  const char* old_term = getenv("TERM");
  // Copied because setenv may invalidate the pointer from getenv; afterwards old_term serves just
  // to tell whether TERM was set.
  std::string saved_term = old_term ? old_term : "";
  setenv("TERM", "xterm-256color", 1);
  testing::PseudoTerminal terminal;
  termios before{};
  tcgetattr(terminal.follower(), &before);
  {
    std::unique_ptr<PosixConsoleHost> host =
        MakePosixConsoleHost(terminal.follower(), terminal.follower());
    ConsoleHost parts = host->Parts();
    terminal.Type("\x1b[D");
    EXPECT_EQ(parts.keyboard.ReadKey(), (Key{Key::kEraseLast, 0}));
    ASSERT_TRUE(parts.display.CanTakeGraphicsMode());
    parts.display.EnterGraphicsMode();
    EXPECT_NE(terminal.ReadOutput().find("\x1b[?1049h"), std::string::npos);
    parts.display.EndOfRun({});
    termios after{};
    tcgetattr(terminal.follower(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "given back at the end of the run, not later";
    EXPECT_NE(terminal.ReadOutput().find("\x1b[?1049l"), std::string::npos);
  }
  if (old_term) {
    setenv("TERM", saved_term.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
}  // namespace deadkeys
