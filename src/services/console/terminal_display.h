// The display on a real terminal: the graphics mode's grid drawn with escape sequences on the
// alternate screen, plain lines on the normal screen before and after it. Every host with a
// terminal uses it; the host gives it the port it writes to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/host/display.h"
#include "services/host/terminal_state.h"
#include "services/screen/terminal_frame.h"
#include "services/screen/vga_colours.h"

namespace deadkeys {

// What the display needs of the terminal it writes to.
class TerminalPort {
 public:
  virtual ~TerminalPort() = default;
  // The window's size, when the terminal tells it.
  virtual std::optional<WindowSize> Size() = 0;
  // Whether the terminal turns "\n" into a new line at column 1 by itself (cooked output).
  virtual bool TranslatesNewlines() = 0;
  // All of the bytes, in one write where the terminal takes them at once.
  virtual void Write(std::string_view bytes) = 0;
  // The column (from 1) the terminal's cursor stands in, when the terminal is asked and
  // answers in time; nothing where it cannot be asked.
  virtual std::optional<int> CursorColumn() { return std::nullopt; }
};

struct TerminalSettings {
  std::string term;  // empty when TERM is unset
  ColourDepth depth = ColourDepth::k256;

  // From TERM and COLORTERM.
  static TerminalSettings FromEnvironment();
};

class TerminalDisplay : public Display {
 public:
  static constexpr int kMinimumRows = Screen::kRows;
  static constexpr int kMinimumColumns = Screen::kColumns;

  // The alternate screen, the hidden cursor and the colours are taken through `state`, which
  // gives them back (and whatever else the run changed) at the end of the run.
  TerminalDisplay(TerminalPort& port, TerminalSettings settings, TerminalState& state);

  bool CanTakeGraphicsMode() override;
  GraphicsModeRefusal WhyNoGraphicsMode() override;
  void EnterGraphicsMode() override;
  // Asked of the terminal only when its type is known: another may show the question.
  int StartUpCursorColumn() override;
  void Show(const Screen& screen) override;
  void FinishRow(const ByteString& row) override;
  void EndOfRun(const std::vector<ByteString>& lasting_rows) override;

  // The window changed size: repaint all of it.
  void WindowResized();
  // The keyboard waits for the user (true) or has a key (false): the cursor shows meanwhile.
  void SetWaitingForKey(bool waiting);

 private:
  enum class Mode { kStartUp, kGraphics, kEnded };

  bool KnownTerminalType() const;
  void WriteFrame(const std::string& changes);
  std::string Line(const ByteString& row);

  TerminalPort& port_;
  TerminalSettings settings_;
  TerminalState& state_;
  Mode mode_ = Mode::kStartUp;
  WindowSize window_;
  std::optional<GridFrame> shown_;  // what the window shows; none before the first frame
  bool cursor_visible_ = false;
  bool waiting_for_key_ = false;
};

}  // namespace deadkeys
