#include "services/screen/screen.h"

namespace deadkeys {

Screen::Screen() { Clear(); }

ByteString Screen::RowText(int row) const {
  std::string text;
  for (const Cell& cell : cells_[row - 1]) text += static_cast<char>(cell.byte);
  text.erase(text.find_last_not_of(' ') + 1);
  return ByteString(text);
}

void Screen::Clear() {
  for (auto& row : cells_) row.fill(Cell{' ', 0});
  row_ = 1;
  column_ = 1;
  row_pending_ = false;
}

void Screen::Print(std::string_view bytes) {
  int room = kColumns + 1 - column_;
  if (bytes.size() <= static_cast<std::size_t>(kColumns) && static_cast<int>(bytes.size()) > room) {
    NewLine();
  }
  PrintRaw(bytes);
}

void Screen::PrintRaw(std::string_view bytes) {
  for (char byte : bytes) PutByte(static_cast<std::uint8_t>(byte));
}

void Screen::PutByte(std::uint8_t byte) {
  cells_[row_ - 1][column_ - 1] = Cell{byte, text_colour_};
  row_pending_ = true;
  // The cursor never stands past column 80: writing the last column moves it on at once, so a
  // NewLine that follows moves it once more.
  if (++column_ > kColumns) NewLine();
}

void Screen::NewLine() {
  finished_rows_.push_back(RowText(row_));
  row_pending_ = false;
  column_ = 1;
  if (row_ == kRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void Screen::ScrollUp() {
  for (int row = 1; row < kRows; ++row) cells_[row - 1] = cells_[row];
  cells_[kRows - 1].fill(Cell{' ', 0});
}

void Screen::EraseBack() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = kColumns;
  } else {
    return;
  }
  cells_[row_ - 1][column_ - 1] = Cell{' ', text_colour_};
}

std::vector<ByteString> Screen::TakeFinishedRows() {
  std::vector<ByteString> rows;
  rows.swap(finished_rows_);
  return rows;
}

ByteString Screen::TakePendingRow() {
  row_pending_ = false;
  return RowText(row_);
}

}  // namespace deadkeys
