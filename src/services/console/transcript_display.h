// The display when the standard output is a file or a pipe: no grid and no escape sequences,
// only each finished row as a line of UTF-8 text, in writing order. The rows are written
// together, when the program is about to wait and at the end: a file or a pipe needs no line
// sooner, and a run costs a few writes instead of one per row.
#pragma once

#include <string>

#include "services/host/display.h"
#include "services/host/terminal_state.h"
#include "services/host/text_output.h"

namespace deadkeys {

class TranscriptDisplay : public Display {
 public:
  // `state` is given back at the end of the run (a terminal on the input is in raw mode).
  // `report` is the standard error: when the transcript cannot be written, it is told there,
  // and the rows that must stay readable (the message of a failing run) are written there.
  TranscriptDisplay(TextOutput& output, TerminalState& state, TextOutput& report);

  bool CanTakeGraphicsMode() override { return true; }
  void EnterGraphicsMode() override {}
  void Show(const Screen&) override {}
  void FinishRow(const ByteString& row) override;
  void BeforeWait() override { WritePending(); }
  // The lasting rows are in the transcript already, unless it could not be written.
  void EndOfRun(const std::vector<ByteString>& lasting_rows) override;

 private:
  void WritePending();

  TextOutput& output_;
  TerminalState& state_;
  TextOutput& report_;
  std::string pending_;  // rows not written yet, as UTF-8 lines
  bool broken_ = false;  // the output failed for good: the rest is dropped
};

}  // namespace deadkeys
