/*
 * Copies a Screen into a GridFrame and turns frames into one string of escape sequences. Both
 * renderers hand a CellWriter to RenderRowChanges, which picks the column spans worth sending, row
 * by row; a whole repaint takes the same path with a blank row as what is already shown. The
 * writer remembers the colours it last sent, so one writer serves a whole render. The cursor is
 * placed last because drawing moves it.
 */
#include "services/screen/terminal_frame.h"

#include <algorithm>

#include "services/text/cp437.h"
#include "services/text/utf8.h"

namespace deadkeys {

namespace {

using GridRow = std::array<Cell, Screen::kColumns>;

// Unchanged cells up to this many between two changes are rewritten rather than jumped over:
// a cursor move costs about as much.
constexpr int kMergeGap = 4;

// Row and column count from 1, as the terminal does, so Screen positions go in unchanged.
std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Writes cells in their colours, changing the foreground only where a visible glyph needs it.
class CellWriter {
 public:
  // Keeps a reference to out, which must outlive the writer. The SGR text of every palette entry
  // is built here once, so Put only compares and appends strings.
  CellWriter(const Screen::Palette& palette, ColourDepth depth, WindowSize window, std::string& out)
      : window_(Clipped(window)), out_(out) {
    background_ = BackgroundSgr(PaletteRegisterColour(palette[0]), depth);
    for (int index = 0; index < Screen::kPaletteSize; ++index) {
      foregrounds_[index] = ForegroundSgr(PaletteRegisterColour(palette[index]), depth);
    }
  }

  // The background is set before the erase because terminals commonly fill erased cells with the
  // current background. foreground_ stays empty, which matches no entry, so the first visible
  // glyph sends its colour.
  void ClearWindow() {
    out_ += "\x1b[0;" + background_ + "m\x1b[H\x1b[2J";
    colours_set_ = true;
    foreground_.clear();
  }

  // Columns first..last (1-based) of a grid row, cut to the window.
  void Span(const GridRow& cells, int row, int first, int last) {
    // Writing past the right edge would wrap or pile up there, so the span is cut: 50..70 in a
    // 60-column window writes 50..60, and one starting at 61 writes nothing.
    if (row > window_.rows || first > window_.columns) return;
    last = std::min(last, window_.columns);
    out_ += CursorTo(row, first);
    for (int column = first; column <= last; ++column) Put(cells[column - 1]);
  }

  // A cursor outside a small window is held at its last row or column: 25, 80 in a window of 20 by
  // 60 goes to 20, 60.
  void PlaceCursor(int row, int column) {
    out_ += CursorTo(std::min(row, window_.rows), std::min(column, window_.columns));
  }

 private:
  static WindowSize Clipped(WindowSize window) {
    // A window of unknown size is taken as just big enough.
    if (window.rows <= 0 || window.columns <= 0) return WindowSize{Screen::kRows, Screen::kColumns};
    return window;
  }

  void Put(const Cell& cell) {
    char32_t glyph = Cp437Glyph(cell.byte);
    const std::string& wanted = foregrounds_[cell.colour % Screen::kPaletteSize];
    // Without a clear before it, the first cell cannot rely on the terminal's current colours, so
    // it resets them and sets both, even for a blank.
    if (!colours_set_) {
      out_ += "\x1b[0;" + wanted + ";" + background_ + "m";
      colours_set_ = true;
      foreground_ = wanted;
    } else if (glyph != U' ' && wanted != foreground_) {
      out_ += "\x1b[" + wanted + "m";
      foreground_ = wanted;
    }
    AppendUtf8(out_, glyph);
  }

  WindowSize window_;
  std::string& out_;
  std::string background_;
  std::array<std::string, Screen::kPaletteSize> foregrounds_;
  // False until this writer has set the background, which then holds for the rest of its output.
  bool colours_set_ = false;
  std::string foreground_;
};

// Blanks show only the background, whatever their colour.
bool LooksTheSame(const Cell& a, const Cell& b) {
  return a.byte == b.byte && (a.colour == b.colour || Cp437Glyph(a.byte) == U' ');
}

// Columns are 1-based here and in Span. Each pass either skips one unchanged cell or sends one
// span that starts and ends on a changed cell.
void RenderRowChanges(const GridRow& shown, const GridRow& next, int row, CellWriter& writer) {
  int column = 1;
  while (column <= Screen::kColumns) {
    if (LooksTheSame(shown[column - 1], next[column - 1])) {
      ++column;
      continue;
    }
    int first = column;
    int last = column;
    // The distance is measured from the latest change, so a span can keep growing. Changes at 3
    // and 8 have four unchanged cells between them and give one span 3..8; changes at 3 and 9 have
    // five and give two spans.
    for (int probe = column + 1; probe <= Screen::kColumns && probe - last <= kMergeGap + 1;
         ++probe) {
      if (!LooksTheSame(shown[probe - 1], next[probe - 1])) last = probe;
    }
    writer.Span(next, row, first, last);
    column = last + 1;
  }
}

}  // namespace

GridFrame GridFrame::Of(const Screen& screen) {
  GridFrame frame;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      frame.cells[row - 1][column - 1] = screen.At(row, column);
    }
  }
  frame.palette = screen.Registers();
  frame.cursor_row = screen.Row();
  frame.cursor_column = screen.Column();
  return frame;
}

std::string RenderWholeWindow(const GridFrame& frame, WindowSize window, ColourDepth depth) {
  std::string out;
  CellWriter writer(frame.palette, depth, window, out);
  writer.ClearWindow();
  // The cleared window already shows every blank: only the rest is drawn.
  const GridRow blank_row = GridFrame::Of(Screen()).cells[0];
  for (int row = 1; row <= Screen::kRows; ++row) {
    RenderRowChanges(blank_row, frame.cells[row - 1], row, writer);
  }
  writer.PlaceCursor(frame.cursor_row, frame.cursor_column);
  return out;
}

std::string RenderChanges(const GridFrame& shown, const GridFrame& next, WindowSize window,
                          ColourDepth depth) {
  if (shown == next) return {};
  if (shown.palette != next.palette) return RenderWholeWindow(next, window, depth);
  std::string out;
  // Nothing is cleared here, so the writer starts with its colours unset. When only the cursor
  // moved, no span is written and the output is just the cursor sequence.
  CellWriter writer(next.palette, depth, window, out);
  for (int row = 1; row <= Screen::kRows; ++row) {
    RenderRowChanges(shown.cells[row - 1], next.cells[row - 1], row, writer);
  }
  writer.PlaceCursor(next.cursor_row, next.cursor_column);
  return out;
}

}  // namespace deadkeys
