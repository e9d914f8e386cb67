// The escape sequences that draw the grid on a terminal window: a whole repaint, or only what
// differs from the frame already shown. The grid sits at the window's top-left corner and the
// rest of the window shows the background, palette register 0.
#pragma once

#include <array>
#include <string>

#include "services/screen/screen.h"
#include "services/screen/vga_colours.h"

namespace deadkeys {

struct WindowSize {
  int rows = 0;
  int columns = 0;
  bool operator==(const WindowSize&) const = default;
};

// What a terminal shows of a Screen: its cells, palette and cursor.
struct GridFrame {
  std::array<std::array<Cell, Screen::kColumns>, Screen::kRows> cells{};
  Screen::Palette palette{};
  int cursor_row = 1;
  int cursor_column = 1;
  bool operator==(const GridFrame&) const = default;

  static GridFrame Of(const Screen& screen);
};

// Paints the whole window in the background colour, then every cell that is not blank, then
// puts the cursor.
std::string RenderWholeWindow(const GridFrame& frame, WindowSize window, ColourDepth depth);
// Turns `shown` into `next`: the changed spans and the cursor, or everything when a register
// changed (it recolours every cell that shows it). Empty when nothing changed.
std::string RenderChanges(const GridFrame& shown, const GridFrame& next, WindowSize window,
                          ColourDepth depth);

}  // namespace deadkeys
