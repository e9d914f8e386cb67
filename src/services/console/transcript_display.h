// The display when the standard output is a file or a pipe: no grid and no escape sequences,
// only each finished row as a line of UTF-8 text, in writing order.
#pragma once

#include "services/host/display.h"
#include "services/host/terminal_state.h"
#include "services/host/text_output.h"

namespace deadkeys {

class TranscriptDisplay : public Display {
 public:
  // `state` is given back at the end of the run (a terminal on the input is in raw mode).
  TranscriptDisplay(TextOutput& output, TerminalState& state);

  bool CanTakeGraphicsMode() override { return true; }
  void EnterGraphicsMode() override {}
  void Show(const Screen&) override {}
  void FinishRow(const ByteString& row) override;
  // Every row is already in the transcript, the lasting ones too.
  void EndOfRun(const std::vector<ByteString>& lasting_rows) override;

 private:
  TextOutput& output_;
  TerminalState& state_;
  bool broken_ = false;  // the reader went away: the rest is dropped
};

}  // namespace deadkeys
