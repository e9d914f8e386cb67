/*
 * Checks when a terminal display writes, what it writes and in which order. A fake port records
 * the writes, the cursor questions and the calls on the terminal's state in one log, so a test can
 * compare their order as well as their text. The tests follow a display from its checks before the
 * graphics mode, through entering, frames and resizes, to the end of the run. The last two use a
 * pseudo terminal to check the real port's size, newline mode and cursor question.
 */
#include "services/console/terminal_display.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "services/posix/terminal_port_posix.h"
#include "services/text/cp437.h"
#include "support/pseudo_terminal.h"
#include "support/recording_terminal_state.h"

namespace deadkeys {
namespace {

// A terminal that keeps every write apart, with the terminal owner's calls among them.
class FakePort : public TerminalPort {
 public:
  std::optional<WindowSize> size = WindowSize{25, 80};
  bool translates_newlines = false;
  std::vector<std::string> log;  // writes, and "<apply ...>" and "<restore>" entries
  // Must stay declared after log: members are initialized in declaration order, and state is built
  // on that vector so that both kinds of entry share one sequence.
  RecordingTerminalState state{log};

  std::optional<WindowSize> Size() override { return size; }
  bool TranslatesNewlines() override { return translates_newlines; }
  void Write(std::string_view bytes) override { log.emplace_back(bytes); }
  std::optional<int> CursorColumn() override {
    log.emplace_back("<cursor?>");
    return cursor_column;
  }
  // Left empty, it stands for a terminal that does not answer.
  std::optional<int> cursor_column;

  std::string All() const {
    std::string all;
    for (const std::string& entry : log) all += entry;
    return all;
  }
};

TerminalSettings Xterm(ColourDepth depth = ColourDepth::k256) {
  return TerminalSettings{"xterm", depth};
}

TEST(TerminalDisplayTest, GraphicsModeNeedsAKnownTerminalOfFullSize) {
  struct Case {
    const char* what;
    std::string term;
    std::optional<WindowSize> size;
    bool can;
  } cases[] = {
      {"full size", "xterm-256color", WindowSize{24, 80}, true},
      {"larger", "screen", WindowSize{50, 200}, true},
      {"TERM unset", "", WindowSize{25, 80}, false},
      {"dumb terminal", "dumb", WindowSize{25, 80}, false},
      {"too narrow", "xterm", WindowSize{25, 79}, false},
      {"too short", "xterm", WindowSize{23, 80}, false},
      {"size unknown", "xterm", std::nullopt, false},
  };
  for (const Case& c : cases) {
    FakePort port;
    port.size = c.size;
    TerminalDisplay display(port, TerminalSettings{c.term, ColourDepth::k256}, port.state);
    EXPECT_EQ(display.CanTakeGraphicsMode(), c.can) << c.what;
    EXPECT_TRUE(port.log.empty()) << c.what << ": nothing may be written while asking";
  }
}

TEST(TerminalDisplayTest, TheStartUpCursorIsAskedOfAKnownTerminalOnly) {
  struct Case {
    const char* what;
    std::string term;
    std::optional<int> answer;
    bool in_graphics_mode;
    int column;
    bool asked;
  } cases[] = {
      {"answered", "xterm", 12, false, 12, true},
      {"no answer", "xterm", std::nullopt, false, 1, true},
      {"TERM unset", "", 12, false, 1, false},
      {"dumb terminal", "dumb", 12, false, 1, false},
      {"in the graphics mode", "xterm", 12, true, 1, false},
  };
  for (const Case& c : cases) {
    FakePort port;
    port.cursor_column = c.answer;
    TerminalDisplay display(port, TerminalSettings{c.term, ColourDepth::k256}, port.state);
    if (c.in_graphics_mode) display.EnterGraphicsMode();
    // Drops what entering the mode wrote, so that the log holds nothing but a possible cursor
    // question. Without an answer, or without asking, the column is 1.
    port.log.clear();
    EXPECT_EQ(display.StartUpCursorColumn(), c.column) << c.what;
    EXPECT_EQ(port.log,
              c.asked ? std::vector<std::string>{"<cursor?>"} : std::vector<std::string>{})
        << c.what;
  }
}

TEST(TerminalDisplayTest, EnteringTakesTheAlternateScreenThroughTheOwnerThenPaints) {
  FakePort port;
  TerminalDisplay display(port, Xterm(), port.state);
  display.EnterGraphicsMode();
  ASSERT_EQ(port.log.size(), 2u);
  EXPECT_EQ(port.log[0], "<apply alternate hidden colours>");
  // rfind with position 0 can match only at the start, so this tests a prefix. The state must be
  // applied before the first paint, or the clearing would hit the ordinary screen.
  EXPECT_EQ(port.log[1].rfind("\x1b[0;48;5;16m\x1b[H\x1b[2J", 0), 0u);
}

TEST(TerminalDisplayTest, EachFrameIsOneWriteAndAnUnchangedScreenNone) {
  FakePort port;
  TerminalDisplay display(port, Xterm(), port.state);
  display.EnterGraphicsMode();
  Screen screen;
  display.Show(screen);
  EXPECT_EQ(port.log.size(), 2u) << "the blank grid is already there";
  screen.Print("    Teclado");
  screen.NewLine();
  screen.Print("segunda");
  display.Show(screen);
  ASSERT_EQ(port.log.size(), 3u);
  // The four leading blanks match the grid already shown, so the frame starts at column 5 of row
  // 1.
  EXPECT_NE(port.log[2].find("\x1b[1;5H"), std::string::npos);
  EXPECT_NE(port.log[2].find("segunda"), std::string::npos);
  display.Show(screen);
  EXPECT_EQ(port.log.size(), 3u);
}

TEST(TerminalDisplayTest, ChangingARegisterRecoloursWhatIsOnScreen) {
  FakePort port;
  TerminalDisplay display(port, Xterm(ColourDepth::kTrueColour), port.state);
  display.EnterGraphicsMode();
  Screen screen;
  screen.SetTextColour(8);
  screen.Print("texto");
  display.Show(screen);
  screen.SetRegister(0, 0x37);
  display.Show(screen);
  // Entering leaves two entries, the text is the third and the recolouring the fourth. The cells
  // are the same in both frames, so the changed register alone must cause the full repaint.
  ASSERT_EQ(port.log.size(), 4u);
  const std::string& frame = port.log[3];
  EXPECT_EQ(frame.rfind("\x1b[0;48;2;255;255;170m\x1b[H\x1b[2J", 0), 0u)
      << "whole window in the new colour";
  EXPECT_NE(frame.find("texto"), std::string::npos) << "old text drawn again on the new background";
}

TEST(TerminalDisplayTest, RowsArePlainLinesOnlyOutsideTheGraphicsMode) {
  FakePort port;
  TerminalDisplay display(port, Xterm(), port.state);
  // The display turns the code page 437 bytes into UTF-8 and ends the row itself: with \r\n where
  // the terminal leaves newlines alone, with \n where it adds the carriage return. The port is
  // asked again for each row, as the second call shows.
  display.FinishRow(Cp437("función no válida"));
  port.translates_newlines = true;
  display.FinishRow(ByteString("cooked"));
  display.EnterGraphicsMode();
  std::size_t entered = port.log.size();
  display.FinishRow(ByteString("in the grid"));
  EXPECT_EQ(port.log.size(), entered);
  EXPECT_EQ(port.log[0], "función no válida\r\n");
  EXPECT_EQ(port.log[1], "cooked\n");
}

TEST(TerminalDisplayTest, EndOfRunLeavesTheModeRestoresThenRepeatsLastingRows) {
  FakePort port;
  TerminalDisplay display(port, Xterm(), port.state);
  display.EnterGraphicsMode();
  port.log.clear();
  port.translates_newlines = true;  // as the restored settings will have it
  display.EndOfRun({Cp437("    Fichero kbd incorrecto"), ByteString("second")});
  // The lasting rows come after the restore, because text written on the alternate screen would
  // vanish with it. They go out as one write.
  std::vector<std::string> want = {"<restore>", "    Fichero kbd incorrecto\nsecond\n"};
  EXPECT_EQ(port.log, want);
  display.EndOfRun({ByteString("again")});
  EXPECT_EQ(port.log, want) << "a second end changes nothing";
  // Once the run has ended the display is out of the graphics mode, so rows are written as plain
  // lines again.
  display.FinishRow(ByteString("after"));
  EXPECT_EQ(port.log.back(), "after\n");
}

TEST(TerminalDisplayTest, EndOfRunWithoutTheModeWritesNoEscapes) {
  FakePort port;
  TerminalDisplay display(port, Xterm(), port.state);
  display.FinishRow(ByteString("message"));
  display.EndOfRun({ByteString("lasting")});
  // The lasting row is not repeated, since rows finished outside the mode were already written as
  // plain lines. The terminal state is still restored.
  EXPECT_EQ(port.log, (std::vector<std::string>{"message\r\n", "<restore>"}));
}

TEST(TerminalDisplayTest, AResizeRepaintsTheWholeNewWindow) {
  FakePort port;
  TerminalDisplay display(port, Xterm(), port.state);
  display.WindowResized();
  EXPECT_TRUE(port.log.empty()) << "nothing to repaint outside the mode";
  display.EnterGraphicsMode();
  Screen screen;
  screen.Print("kept");
  display.Show(screen);
  port.size = WindowSize{40, 120};
  std::size_t before = port.log.size();
  // No screen is passed in, so the display repaints from the frame it was last given, in a single
  // write for the new size.
  display.WindowResized();
  ASSERT_EQ(port.log.size(), before + 1);
  EXPECT_NE(port.log.back().find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(port.log.back().find("kept"), std::string::npos);
}

TEST(TerminalDisplayTest, TheCursorShowsWhileAKeyIsAwaited) {
  FakePort port;
  TerminalDisplay display(port, Xterm(), port.state);
  display.EnterGraphicsMode();
  port.log.clear();
  display.SetWaitingForKey(true);
  EXPECT_EQ(port.All(), "\x1b[?25h");
  display.SetWaitingForKey(false);
  Screen screen;
  screen.Print("1");
  display.Show(screen);
  // One entry is the cursor being shown and the other is the frame. Ending the wait writes nothing
  // by itself; the cursor is hidden at the start of the next frame and, with no key awaited, not
  // shown again at its end.
  ASSERT_EQ(port.log.size(), 2u);
  EXPECT_EQ(port.log[1].rfind("\x1b[?25l", 0), 0u) << "hidden while the frame is drawn";
  EXPECT_FALSE(port.log[1].ends_with("\x1b[?25h"));
}

TEST(TerminalDisplayTest, APortOnARealTerminalReadsItsSizeAndNewlineMode) {
  testing::PseudoTerminal terminal;
  FdTerminalPort port(terminal.follower());
  terminal.SetSize(30, 100);
  EXPECT_EQ(port.Size(), (WindowSize{30, 100}));
  termios settings{};
  tcgetattr(terminal.follower(), &settings);
  settings.c_oflag |= OPOST | ONLCR;
  tcsetattr(terminal.follower(), TCSANOW, &settings);
  EXPECT_TRUE(port.TranslatesNewlines());
  // ONLCR stays set, but it has no effect once OPOST is off, so the port must look at both flags.
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(terminal.follower(), TCSANOW, &settings);
  EXPECT_FALSE(port.TranslatesNewlines());
  port.Write("frame");
  EXPECT_EQ(terminal.ReadOutput(), "frame");
}

TEST(TerminalDisplayTest, APortAsksForTheCursorOnlyWhereTheAnswerCanBeRead) {
  testing::PseudoTerminal terminal;
  FdTerminalPort mute(terminal.follower());
  EXPECT_EQ(mute.CursorColumn(), std::nullopt);
  // A port without a report reader must not send the question, as the answer would arrive as if it
  // had been typed. The short timeout bounds the wait for output that should not come.
  EXPECT_EQ(terminal.ReadOutput(std::chrono::milliseconds(20)), "") << "nothing asked";
  std::chrono::milliseconds waited{};
  // Stands in for the reader of the terminal's answer: it notes how long the port is willing to
  // wait and reports row 3, column 9, of which the port returns the column.
  FdTerminalPort port(terminal.follower(), [&](std::chrono::milliseconds within) {
    waited = within;
    return std::optional<CursorReport>(CursorReport{3, 9});
  });
  EXPECT_EQ(port.CursorColumn(), 9);
  EXPECT_EQ(terminal.ReadOutput(), "\x1b[6n");
  EXPECT_EQ(waited, FdTerminalPort::kCursorReportWait);
}

}  // namespace
}  // namespace deadkeys
