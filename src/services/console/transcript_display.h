// The display when the standard output is a file or a pipe: no grid and no escape sequences,
// only each finished row as a line of UTF-8 text, in writing order.
#pragma once

#include <functional>

#include "services/host/display.h"
#include "services/host/text_output.h"

namespace deadkeys {

class TranscriptDisplay : public Display {
 public:
  // `at_end` runs at the end of the run (to give a terminal on the input its settings back).
  explicit TranscriptDisplay(TextOutput& output, std::function<void()> at_end = {});

  bool CanTakeGraphicsMode() override { return true; }
  void EnterGraphicsMode() override {}
  void Show(const Screen&) override {}
  void FinishRow(const ByteString& row) override;
  // Every row is already in the transcript, the lasting ones too.
  void EndOfRun(const std::vector<ByteString>& lasting_rows) override;

 private:
  TextOutput& output_;
  std::function<void()> at_end_;
  bool broken_ = false;  // the reader went away: the rest is dropped
};

}  // namespace deadkeys
