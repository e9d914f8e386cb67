#include "services/console/transcript_display.h"

#include <string>
#include <utility>

#include "services/text/cp437.h"

namespace deadkeys {

TranscriptDisplay::TranscriptDisplay(TextOutput& output, std::function<void()> at_end)
    : output_(output), at_end_(std::move(at_end)) {}

void TranscriptDisplay::FinishRow(const ByteString& row) {
  if (broken_) return;
  // A closed pipe or a full disk must not stop the run: the files matter more than its
  // transcript.
  if (!output_.Write(Cp437ToUtf8(row.View()) + "\n")) broken_ = true;
}

void TranscriptDisplay::EndOfRun(const std::vector<ByteString>&) {
  if (at_end_) at_end_();
  at_end_ = nullptr;
}

}  // namespace deadkeys
