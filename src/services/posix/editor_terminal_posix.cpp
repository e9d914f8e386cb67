/*
 * Draws an editor's rows on a terminal and reads its keys, sending only what differs from the last
 * frame. Show remembers the rows and window size it drew; a resize handled during ReadKey's wait
 * drops those rows and queues a resized key, so the next Show paints everything.
 */
#include "services/posix/editor_terminal_posix.h"

#include <signal.h>
#include <unistd.h>

#include "services/console/terminal_display.h"
#include "services/console/text_rows_frame.h"

namespace deadkeys {

PosixEditorTerminal::PosixEditorTerminal(int input_fd, int output_fd)
    : session_(input_fd, output_fd),
      port_(output_fd),
      reader_(input_fd, true, decoder_,
              ResizeWatch{session_.ResizeWakeFd(), [this] { HandleResize(); }}, {},
              // A terminal gone away ends the editor as a hangup does: nobody is there to
              // answer whether to save.
              [] { TerminalSession::EndAsSignalled(SIGHUP); }) {
  session_.Apply(
      {TerminalChange::kAlternateScreen, TerminalChange::kHiddenCursor, TerminalChange::kColours});
}

WindowSize PosixEditorTerminal::Size() { return port_.Size().value_or(WindowSize{}); }

void PosixEditorTerminal::HandleResize() {
  // With no resize pending, the remembered rows stay and no key is queued.
  if (!session_.TakeResize()) return;
  // Resized, or continued after a stop: the window is drawn again whole.
  shown_.reset();
  decoder_.PushResized();
}

void PosixEditorTerminal::Show(const std::vector<TextRow>& rows) {
  WindowSize window = Size();
  // The size can change before the resize is handled: rows drawn at 80 columns are no base for a
  // partial redraw at 100.
  if (window != shown_size_) shown_.reset();
  std::string frame = RenderTextRows(shown_ ? &*shown_ : nullptr, rows, window);
  if (!frame.empty()) port_.Write(frame);
  shown_ = rows;
  shown_size_ = window;
}

EditorKey PosixEditorTerminal::ReadKey() {
  reader_.WaitForKey();
  return decoder_.TakeKey();
}

// Gives the first obstacle found, input before output before TERM; none means all three checks
// passed.
std::optional<std::string> WhyNoEditorTerminal(int input_fd, int output_fd) {
  if (!isatty(input_fd)) return "standard input is not a terminal; the editor reads its keys there";
  if (!isatty(output_fd)) return "standard output is not a terminal; the editor draws there";
  std::string term = TerminalSettings::FromEnvironment().term;
  if (term.empty() || term == "dumb") {
    return "the terminal's type is " + std::string(term.empty() ? "not set (TERM)" : "dumb") +
           ", so the editor cannot be drawn on it";
  }
  return std::nullopt;
}

}  // namespace deadkeys
