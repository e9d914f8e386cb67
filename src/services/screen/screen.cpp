/*
 * Models a text grid written at a cursor, and queues each row that NewLine leaves for hosts that
 * show plain lines. Print applies the fit rule and hands its bytes through PrintRaw to PutByte,
 * which calls NewLine when a row is full; on the last row NewLine scrolls.
 */
#include "services/screen/screen.h"

#include <algorithm>
#include <string>
#include <utility>

namespace deadkeys {

ByteString Screen::RowText(int row) const {
  const RowOfCells& cells = RowCells(row);
  std::size_t length = cells.size();
  while (length > 0 && cells[length - 1].byte == ' ') --length;
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(cells[i].byte);
  return ByteString(std::move(text));
}

void Screen::Clear() {
  cells_ = kBlankGrid;
  top_row_ = 0;
  row_ = 1;
  column_ = 1;
  row_pending_ = false;
  row_start_column_ = 1;
}

void Screen::StartAtColumn(int column) {
  column_ = std::clamp(column, 1, kColumns);
  row_start_column_ = column_;
}

ByteString Screen::OwnRowText() const {
  ByteString text = RowText(row_);
  return row_start_column_ == 1 ? text : text.Mid(row_start_column_, ByteString::kMaxLength);
}

void Screen::Print(std::string_view bytes) {
  int room = kColumns + 1 - column_;
  // At column 75 the room is 6: 6 bytes stay on the row, 7 start a new one, and 81 run on from
  // column 75.
  if (bytes.size() <= static_cast<std::size_t>(kColumns) && static_cast<int>(bytes.size()) > room) {
    NewLine();
  }
  PrintRaw(bytes);
}

void Screen::PrintRaw(std::string_view bytes) {
  for (char byte : bytes) PutByte(static_cast<std::uint8_t>(byte));
}

void Screen::PutByte(std::uint8_t byte) {
  RowCells(row_)[column_ - 1] = Cell{byte, text_colour_};
  row_pending_ = true;
  // The cursor never stands past column 80: writing the last column moves it on at once, so a
  // NewLine that follows moves it once more.
  if (++column_ > kColumns) NewLine();
}

void Screen::NewLine() {
  // Queued before the cursor moves, as OwnRowText reads row_ and row_start_column_.
  finished_rows_.push_back(OwnRowText());
  row_pending_ = false;
  row_start_column_ = 1;
  column_ = 1;
  if (row_ == kRows) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void Screen::ScrollUp() {
  // From top_row_ 0, row 1 is at index 0; with top_row_ 1, row 24 is at (1 + 24 - 1) % 24 = 0, the
  // same cells, hence the blanking.
  top_row_ = (top_row_ + 1) % kRows;
  RowCells(kRows) = kBlankGrid[0];  // the old row 1, now the blank last row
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
  RowCells(row_)[column_ - 1] = Cell{' ', text_colour_};
}

void Screen::TakeFinishedRows(std::vector<ByteString>* rows) {
  rows->clear();
  rows->swap(finished_rows_);
}

ByteString Screen::TakePendingRow() {
  row_pending_ = false;
  return OwnRowText();
}

}  // namespace deadkeys
