#include "services/console/transcript_display.h"

#include "services/text/cp437.h"

namespace deadkeys {

TranscriptDisplay::TranscriptDisplay(TextOutput& output, TerminalState& state, TextOutput& report)
    : output_(output), state_(state), report_(report) {}

void TranscriptDisplay::FinishRow(const ByteString& row) {
  if (broken_) return;
  pending_ += Cp437ToUtf8(row.View());
  pending_ += '\n';
}

void TranscriptDisplay::WritePending() {
  if (broken_ || pending_.empty()) return;
  // A closed pipe or a full disk must not stop the run: the files matter more than its
  // transcript. It is told at the end.
  if (!output_.Write(pending_)) broken_ = true;
  pending_.clear();
}

void TranscriptDisplay::EndOfRun(const std::vector<ByteString>& lasting_rows) {
  WritePending();
  state_.RestoreAll();
  if (!broken_) return;
  std::string report = "deadkeys: " + std::string(kStandardOutputUnwritable) + "\n";
  for (const ByteString& row : lasting_rows) report += Cp437ToUtf8(row.View()) + "\n";
  report_.Write(report);  // nowhere left to tell, should this fail too
}

}  // namespace deadkeys
