/*
 * Shows the console on a terminal in three one-way modes. At start-up, rows are written as
 * ordinary lines; in the graphics mode, each screen is compared with the frame last shown and the
 * differences are written; once ended, the terminal's state has been restored. WriteFrame carries
 * the drawing after the first frame and keeps cursor_visible_ in step with what the terminal was
 * told.
 */
#include "services/console/terminal_display.h"

#include <cstdlib>
#include <utility>

#include "services/screen/terminal_sequences.h"
#include "services/text/cp437.h"

namespace deadkeys {

namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

TerminalSettings TerminalSettings::FromEnvironment() {
  std::string colour_term = EnvironmentValue("COLORTERM");
  // Any other value, or none, leaves the 256-colour depth.
  bool true_colour = colour_term == "truecolor" || colour_term == "24bit";
  return TerminalSettings{EnvironmentValue("TERM"),
                          true_colour ? ColourDepth::kTrueColour : ColourDepth::k256};
}

TerminalDisplay::TerminalDisplay(TerminalPort& port, TerminalSettings settings,
                                 TerminalState& state)
    : port_(port), settings_(std::move(settings)), state_(state) {}

bool TerminalDisplay::KnownTerminalType() const {
  return !settings_.term.empty() && settings_.term != "dumb";
}

bool TerminalDisplay::CanTakeGraphicsMode() {
  if (!KnownTerminalType()) return false;
  std::optional<WindowSize> size = port_.Size();
  return size && size->columns >= kMinimumColumns && size->rows >= kMinimumRows;
}

GraphicsModeRefusal TerminalDisplay::WhyNoGraphicsMode() {
  using Cause = GraphicsModeRefusal::Cause;
  // Meant for after a refusal: the tests follow CanTakeGraphicsMode, and the last branch blames
  // the window without measuring it against the minimum.
  GraphicsModeRefusal why{Cause::kUnknown, 0, 0, kMinimumRows, kMinimumColumns};
  std::optional<WindowSize> size = port_.Size();
  if (settings_.term.empty()) {
    why.cause = Cause::kNoTerminalType;
  } else if (settings_.term == "dumb") {
    why.cause = Cause::kDumbTerminal;
  } else if (!size) {
    why.cause = Cause::kSizeUnknown;
  } else {
    why.cause = Cause::kWindowTooSmall;
    why.rows = size->rows;
    why.columns = size->columns;
  }
  return why;
}

void TerminalDisplay::EnterGraphicsMode() {
  if (mode_ != Mode::kStartUp) return;
  window_ = port_.Size().value_or(WindowSize{});
  state_.Apply(
      {TerminalChange::kAlternateScreen, TerminalChange::kHiddenCursor, TerminalChange::kColours});
  mode_ = Mode::kGraphics;
  // The first frame paints the whole window in the screen's own background.
  GridFrame blank = GridFrame::Of(Screen());
  cursor_visible_ = false;
  // The baseline for the first Show, which compares the new screen with this frame.
  shown_ = blank;
  port_.Write(RenderWholeWindow(blank, window_, settings_.depth));
}

int TerminalDisplay::StartUpCursorColumn() {
  if (mode_ != Mode::kStartUp || !KnownTerminalType()) return 1;
  return port_.CursorColumn().value_or(1);
}

void TerminalDisplay::Show(const Screen& screen) {
  if (mode_ != Mode::kGraphics) return;
  GridFrame next = GridFrame::Of(screen);
  WriteFrame(RenderChanges(*shown_, next, window_, settings_.depth));
  shown_ = next;
}

void TerminalDisplay::WindowResized() {
  // When the size cannot be read, the last known one stays in use.
  window_ = port_.Size().value_or(window_);
  if (mode_ != Mode::kGraphics) return;
  WriteFrame(RenderWholeWindow(*shown_, window_, settings_.depth));
}

void TerminalDisplay::SetWaitingForKey(bool waiting) {
  waiting_for_key_ = waiting;
  // Hiding waits for the next frame, which mostly comes at once and hides it anyway.
  if (mode_ == Mode::kGraphics && waiting && !cursor_visible_) WriteFrame("");
}

void TerminalDisplay::WriteFrame(const std::string& changes) {
  // The cursor hides while cells are drawn so that it never flickers across the window.
  std::string out;
  // With the cursor visible and cells to draw while waiting, the output is hide, changes, show;
  // with nothing to draw it is empty.
  bool hide_first = cursor_visible_ && (!changes.empty() || !waiting_for_key_);
  if (hide_first) out += sequences::kHideCursor;
  out += changes;
  if (waiting_for_key_ && (hide_first || !cursor_visible_)) out += sequences::kShowCursor;
  cursor_visible_ = waiting_for_key_;
  if (!out.empty()) port_.Write(out);
}

void TerminalDisplay::FinishRow(const ByteString& row) {
  if (mode_ == Mode::kGraphics) return;  // the grid shows it
  port_.Write(Line(row));
}

std::string TerminalDisplay::Line(const ByteString& row) {
  // Where the port does not turn a line feed into a new line, a bare one would leave the cursor in
  // its column.
  return Cp437ToUtf8(row.View()) + (port_.TranslatesNewlines() ? "\n" : "\r\n");
}

void TerminalDisplay::EndOfRun(const std::vector<ByteString>& lasting_rows) {
  if (mode_ == Mode::kEnded) return;
  bool was_shown = mode_ == Mode::kGraphics;
  // Set before restoring, so a repeated call returns at once and Show draws nothing more.
  mode_ = Mode::kEnded;
  // The lasting rows must follow this, since text on the alternate screen vanishes with it.
  state_.RestoreAll();
  if (!was_shown) return;
  std::string lines;
  for (const ByteString& row : lasting_rows) lines += Line(row);
  if (!lines.empty()) port_.Write(lines);
}

}  // namespace deadkeys
