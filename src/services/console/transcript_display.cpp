#include "services/console/transcript_display.h"

#include <string>

#include "services/text/cp437.h"

namespace deadkeys {

TranscriptDisplay::TranscriptDisplay(TextOutput& output, TerminalState& state)
    : output_(output), state_(state) {}

void TranscriptDisplay::FinishRow(const ByteString& row) {
  if (broken_) return;
  // A closed pipe or a full disk must not stop the run: the files matter more than its
  // transcript.
  if (!output_.Write(Cp437ToUtf8(row.View()) + "\n")) broken_ = true;
}

void TranscriptDisplay::EndOfRun(const std::vector<ByteString>&) { state_.RestoreAll(); }

}  // namespace deadkeys
