/*
 * Turns the CP437 rows a run leaves in the fake display into UTF-8 for comparison, and typed text
 * into keys, one byte at a time.
 */
#include "support/fake_console.h"

#include "services/text/cp437.h"

namespace deadkeys {

std::string FakeDisplay::Row(int row) const { return Cp437ToUtf8(shown.RowText(row).View()); }

std::vector<std::string> FakeDisplay::Rows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= Screen::kRows; ++row) rows.push_back(Row(row));
  return rows;
}

std::vector<std::string> FakeDisplay::LastingRows() const {
  std::vector<std::string> rows;
  for (const ByteString& row : lasting_rows) rows.push_back(Cp437ToUtf8(row.View()));
  return rows;
}

Key FakeKeyboard::ReadKey() {
  ++reads;
  // The position stays at the end of the text, so keys added later by Type are read from there.
  if (next_ >= typed_.size()) return Key{failure_ ? Key::kReadFailed : Key::kEndOfInput, 0};
  auto byte = static_cast<std::uint8_t>(typed_[next_++]);
  switch (byte) {
    case '\r':
      return Key{Key::kEnter, 0};
    case '\b':
      return Key{Key::kEraseLast, 0};
    case 0x1B:
      return Key{Key::kEraseAll, 0};
    default:
      return Key{Key::kByte, byte};
  }
}

}  // namespace deadkeys
