#include "services/console/transcript_display.h"

#include <string>

#include "services/text/cp437.h"
#include "services/posix/write_all_posix.h"

namespace deadkeys {

TranscriptDisplay::TranscriptDisplay(int fd, TerminalState& state) : fd_(fd), state_(state) {}

void TranscriptDisplay::FinishRow(const ByteString& row) {
  if (broken_) return;
  // A closed pipe or a full disk must not stop the run: the files matter more than its
  // transcript.
  if (!WriteAll(fd_, Cp437ToUtf8(row.View()) + "\n")) broken_ = true;
}

void TranscriptDisplay::EndOfRun(const std::vector<ByteString>&) { state_.RestoreAll(); }

}  // namespace deadkeys
