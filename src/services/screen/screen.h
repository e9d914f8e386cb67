// The 80 x 25 text grid of the VGA graphics mode as a model: cells, cursor, text colour and
// palette registers, with the cursor rules of the console (fit rule, the move to the next row
// as soon as column 80 is written, scrolling of rows 1 to 24). It knows nothing of the host
// that shows it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "services/text/byte_string.h"

namespace deadkeys {

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t colour = 0;  // palette register of the glyph; the background is always register 0
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 24;  // rows in use; row 25 of the grid is never written
  static constexpr int kPaletteSize = 16;
  using Palette = std::array<std::uint8_t, kPaletteSize>;
  // The registers as the BIOS loads them for a colour display.
  static constexpr Palette kDefaultPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                              0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

  int Row() const { return row_; }
  int Column() const { return column_; }  // 1 to 80
  const Cell& At(int row, int column) const { return RowCells(row)[column - 1]; }
  // The row's bytes with the trailing blanks cut off.
  ByteString RowText(int row) const;
  const Palette& Registers() const { return palette_; }

  // Blanks every cell in colour 0 and homes the cursor.
  void Clear();
  // Puts the cursor in this column of its row (within 1 to 80), as a host's cursor stood
  // before anything was written: the cells before it are the host's, so the row, once
  // finished, holds only what was written from there on.
  void StartAtColumn(int column);
  // Writes with the fit rule: a text of up to 80 bytes that does not fit in the rest of the
  // row starts on a new row; a longer one wraps after column 80.
  void Print(std::string_view bytes);
  // Writes at the cursor without the fit rule, wrapping after column 80.
  void PrintRaw(std::string_view bytes);
  // Column 1 of the next row; on row 24 the rows scroll up by one instead.
  void NewLine();
  // Steps back over the last echoed byte and blanks it.
  void EraseBack();
  void SetTextColour(std::uint8_t colour) { text_colour_ = colour; }
  void SetRegister(int index, std::uint8_t value) { palette_[index] = value; }

  // The rows the cursor has left since the last call, in writing order, for hosts that show
  // plain lines instead of the grid. They replace what *rows held; the two lists trade their
  // room, so a caller that keeps its list makes no new one for every line.
  void TakeFinishedRows(std::vector<ByteString>* rows);
  // The cursor's row when something was written on it since it was last left or cleared.
  bool HasPendingRow() const { return row_pending_; }
  ByteString TakePendingRow();

 private:
  using Grid = std::array<std::array<Cell, kColumns>, kRows>;
  // Cells default to blanks in colour 0: clearing copies this grid whole, not cell by cell.
  static constexpr Grid kBlankGrid{};

  using RowOfCells = std::array<Cell, kColumns>;

  // Screen row 1 to 24 in the grid, which is kept as a ring from top_row_ on: scrolling moves
  // where row 1 is instead of copying 23 rows for every line.
  const RowOfCells& RowCells(int row) const { return cells_[(top_row_ + row - 1) % kRows]; }
  RowOfCells& RowCells(int row) { return cells_[(top_row_ + row - 1) % kRows]; }
  void PutByte(std::uint8_t byte);
  void ScrollUp();
  // The cursor's row as it goes to the hosts that show plain lines.
  ByteString OwnRowText() const;

  Grid cells_ = kBlankGrid;
  int top_row_ = 0;
  Palette palette_ = kDefaultPalette;
  std::uint8_t text_colour_ = 15;
  int row_ = 1;
  int column_ = 1;
  bool row_pending_ = false;
  int row_start_column_ = 1;  // where the cursor's row began being written
  std::vector<ByteString> finished_rows_;
};

}  // namespace deadkeys
