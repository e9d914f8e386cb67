// The display in a Windows console: the graphics mode's grid drawn with the classic console
// calls into a screen buffer of its own, coloured through that buffer's 16-colour table; plain
// lines on the console's own buffer before and after it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "services/host/display.h"
#include "services/screen/screen.h"
#include "services/win32/console_state_win32.h"

namespace deadkeys {

// The colour table that shows the palette registers: attribute colour i is register i.
std::array<std::uint32_t, Screen::kPaletteSize> ConsoleColourTable(
    const Screen::Palette& registers);

// One console cell: the glyph as UTF-16 and the attribute (text colour on colour 0).
struct ConsoleCell {
  wchar_t glyph;
  std::uint16_t attributes;
  bool operator==(const ConsoleCell&) const = default;
};
// The grid's cells, row by row, as the console shows them.
std::vector<ConsoleCell> ConsoleCells(const Screen& screen);

class ConsoleDisplay : public Display {
 public:
  // The grid's buffer is shown through `state`, which gives the console back (and whatever
  // else the run changed) at the end of the run.
  ConsoleDisplay(void* output, ConsoleState& state);
  ~ConsoleDisplay() override;
  ConsoleDisplay(const ConsoleDisplay&) = delete;
  ConsoleDisplay& operator=(const ConsoleDisplay&) = delete;

  // A console whose window can be 80 x 24.
  bool CanTakeGraphicsMode() override;
  void EnterGraphicsMode() override;
  // The console's own cursor, as its buffer tells it.
  int StartUpCursorColumn() override;
  void Show(const Screen& screen) override;
  void FinishRow(const ByteString& row) override;
  void EndOfRun(const std::vector<ByteString>& lasting_rows) override;

  // The keyboard waits for the user (true) or has a key (false): the cursor shows meanwhile.
  void SetWaitingForKey(bool waiting);

 private:
  enum class Mode { kStartUp, kGraphics, kEnded };

  void WriteLine(const ByteString& row);
  void ShowCursor(bool visible);
  void LeaveGraphicsMode();

  void* output_;
  ConsoleState& state_;
  void* buffer_ = nullptr;  // the grid's own screen buffer while it is shown
  Mode mode_ = Mode::kStartUp;
  std::optional<Screen::Palette> palette_shown_;
  bool cursor_visible_ = false;
};

}  // namespace deadkeys
