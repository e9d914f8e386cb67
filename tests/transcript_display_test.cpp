#include "services/console/transcript_display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "services/posix/write_all_posix.h"
#include "services/text/cp437.h"
#include "support/recording_terminal_state.h"

namespace deadkeys {
namespace {

class TranscriptDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    if (fds_[0] >= 0) close(fds_[0]);
    close(fds_[1]);
  }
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

TEST_F(TranscriptDisplayTest, RowsBecomeLinesWithoutAnyEscape) {
  std::vector<std::string> calls;
  RecordingTerminalState state(calls);
  FdTextOutput output(fds_[1]);
  TranscriptDisplay display(output, state);
  EXPECT_TRUE(display.CanTakeGraphicsMode());
  display.FinishRow(Cp437("    Este programa amplía"));
  display.EnterGraphicsMode();
  Screen screen;
  screen.Print("grid only");
  display.Show(screen);
  display.FinishRow(ByteString(""));
  display.FinishRow(ByteString("after"));
  display.EndOfRun({ByteString("lasting")});
  EXPECT_EQ(calls, std::vector<std::string>{"<restore>"}) << "the input's terminal given back";
  EXPECT_EQ(Written(), "    Este programa amplía\n\nafter\n");
}

TEST_F(TranscriptDisplayTest, AReaderThatWentAwayDoesNotStopTheRun) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);  // as the host has it
  close(fds_[0]);
  fds_[0] = -1;
  std::vector<std::string> calls;
  RecordingTerminalState state(calls);
  FdTextOutput output(fds_[1]);
  TranscriptDisplay display(output, state);
  display.FinishRow(ByteString("nobody reads this"));
  display.FinishRow(ByteString("nor this"));
  display.EndOfRun({});
  sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
}  // namespace deadkeys
