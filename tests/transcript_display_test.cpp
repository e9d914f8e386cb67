/*
 * Checks that TranscriptDisplay turns finished rows into plain lines, when it passes them on, and
 * how it tells of a failed output. Rows are held until BeforeWait or EndOfRun sends them together.
 * EndOfRun also restores the terminal and, after a failed write, puts a message and the lasting
 * rows on the report output. Some tests write into a real pipe; the others record each write in
 * memory, which shows how rows were grouped.
 */
#include "services/console/transcript_display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "services/console/console.h"
#include "services/posix/write_all_posix.h"
#include "services/text/cp437.h"
#include "support/fake_console.h"
#include "support/recording_terminal_state.h"

namespace deadkeys {
namespace {

// Holds a pipe whose write end, fds_[1], plays standard output. An end set to -1 is already
// closed, so its number, perhaps reused since, is not closed again.
class TranscriptDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    if (fds_[0] >= 0) close(fds_[0]);
    close(fds_[1]);
  }
  // Closes the write end first, since read reports the end of the data only when no writer is
  // left. Call it once, after the last write.
  std::string Written() {
    close(fds_[1]);
    fds_[1] = -1;
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
  }
  int fds_[2] = {-1, -1};
};

// Each write as it came, or none taken at all.
class RecordingOutput : public TextOutput {
 public:
  bool Write(std::string_view bytes) override {
    if (fails) return false;
    // Copies the bytes, as the view need not outlive the call.
    writes.emplace_back(bytes);
    return true;
  }
  std::string All() const {
    std::string all;
    for (const std::string& write : writes) all += write;
    return all;
  }
  bool fails = false;
  std::vector<std::string> writes;
};

TEST_F(TranscriptDisplayTest, RowsBecomeLinesWithoutAnyEscape) {
  std::vector<std::string> calls;
  RecordingTerminalState state(calls);
  FdTextOutput output(fds_[1]);
  RecordingOutput report;
  TranscriptDisplay display(output, state, report);
  EXPECT_TRUE(display.CanTakeGraphicsMode());
  // Stored as code page 437 but expected below as UTF-8, so the display converts on the way out.
  display.FinishRow(Cp437("    Este programa amplía"));
  display.EnterGraphicsMode();
  Screen screen;
  screen.Print("grid only");
  display.Show(screen);
  // An empty row still counts and becomes an empty line.
  display.FinishRow(ByteString(""));
  display.FinishRow(ByteString("after"));
  display.EndOfRun({ByteString("lasting")});
  EXPECT_EQ(calls, std::vector<std::string>{"<restore>"}) << "the input's terminal given back";
  EXPECT_EQ(Written(), "    Este programa amplía\n\nafter\n");
  EXPECT_EQ(report.All(), "") << "the lasting rows are in the transcript";
}

// A whole console on the transcript: the rows go out together, each time just before the
// program waits (for a reply, in the pause) and at the end, never later than that.
TEST(TranscriptDisplayWritesTest, RowsGoOutTogetherBeforeEachWait) {
  std::vector<std::string> calls;
  RecordingTerminalState state(calls);
  RecordingOutput output;
  RecordingOutput report;
  TranscriptDisplay display(output, state, report);

  // Notes at each key read everything written so far, then answers "1" the first time and Enter
  // after that.
  class WatchingKeyboard : public Keyboard {
   public:
    explicit WatchingKeyboard(RecordingOutput& output) : output_(output) {}
    Key ReadKey() override {
      seen.push_back(output_.All());
      return seen.size() == 1 ? Key{Key::kByte, '1'} : Key{Key::kEnter, 0};
    }
    std::vector<std::string> seen;

   private:
    RecordingOutput& output_;
  } keyboard(output);
  FakeTimer timer;
  std::string during_pause;
  timer.on_wait = [&] { during_pause = output.All(); };

  Console console(display, keyboard, timer);
  console.SetScreenMode(Console::kGraphicsMode);
  for (const char* row : {"first", "second"}) {
    console.PrintText(ByteString(row));
    console.NewLine();
  }
  EXPECT_TRUE(output.writes.empty()) << "held back until a wait";
  // Reads two keys, and both see the same output: the question's own row is unfinished until
  // Enter, so it goes out with the next wait.
  console.AskNumber(ByteString("Teclado"));
  console.PrintText(ByteString("done"));
  console.NewLine();
  console.WaitSeconds(2);
  // No NewLine follows, so Finish has to complete this row and send it.
  console.PrintText(ByteString("last"));
  console.Finish();

  EXPECT_EQ(keyboard.seen, (std::vector<std::string>{"first\nsecond\n", "first\nsecond\n"}));
  EXPECT_EQ(during_pause, "first\nsecond\nTeclado? 1\ndone\n");
  EXPECT_EQ(output.writes,
            (std::vector<std::string>{"first\nsecond\n", "Teclado? 1\ndone\n", "last\n"}));
  EXPECT_EQ(report.All(), "");
}

// A transcript that cannot be written does not stop the run; the end of the run says so on
// standard error, with the message of a failing run, which would otherwise be lost.
TEST(TranscriptDisplayWritesTest, AnOutputThatCannotBeWrittenIsToldOnStandardError) {
  struct Case {
    const char* what;
    bool fails;
    // Code page 437 bytes, in which A2 and A1 are the accented o and i; the report is expected in
    // UTF-8.
    std::vector<ByteString> lasting;
    std::string report;
  } cases[] = {
      {"written", false, {ByteString("fichero kbdsp.txt no encontrado, en  2 , cerrar")}, ""},
      {"a completed run", true, {}, "deadkeys: cannot write to standard output\n"},
      {"a failing run",
       true,
       {ByteString("    Configuraci\xA2n incorrecta en las l\xA1neas 1 y 2"),
        ByteString("    Proceso no completado")},
       "deadkeys: cannot write to standard output\n"
       "    Configuración incorrecta en las líneas 1 y 2\n"
       "    Proceso no completado\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> calls;
    RecordingTerminalState state(calls);
    RecordingOutput output;
    output.fails = c.fails;
    RecordingOutput report;
    TranscriptDisplay display(output, state, report);
    display.FinishRow(ByteString("a row"));
    display.BeforeWait();
    // A second row after the failed write: the message must still appear just once in the report.
    display.FinishRow(ByteString("another"));
    display.EndOfRun(c.lasting);
    EXPECT_EQ(report.All(), c.report);
    EXPECT_EQ(calls, std::vector<std::string>{"<restore>"});
  }
}

TEST_F(TranscriptDisplayTest, AReaderThatWentAwayDoesNotStopTheRun) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  // With the default action the first write to the broken pipe would kill the test process;
  // ignored, it fails with EPIPE, which the display can report.
  sigaction(SIGPIPE, &ignore, &old);  // as the host has it
  close(fds_[0]);
  // Tells TearDown that the read end is already closed.
  fds_[0] = -1;
  std::vector<std::string> calls;
  RecordingTerminalState state(calls);
  FdTextOutput output(fds_[1]);
  RecordingOutput report;
  TranscriptDisplay display(output, state, report);
  display.FinishRow(ByteString("nobody reads this"));
  display.BeforeWait();
  display.FinishRow(ByteString("nor this"));
  display.EndOfRun({});
  EXPECT_EQ(report.All(), "deadkeys: cannot write to standard output\n");
  sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
}  // namespace deadkeys
