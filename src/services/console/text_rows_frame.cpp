/*
 * Builds the bytes that bring a window up to date, comparing row by row and skipping those that
 * are equal. A changed row is rewritten whole from column 1, so nothing depends on where the
 * cursor was left.
 */
#include "services/console/text_rows_frame.h"

namespace deadkeys {

namespace {

constexpr char kClearWindow[] = "\x1b[0m\x1b[2J";
constexpr char kReverse[] = "\x1b[7m";
constexpr char kNoReverse[] = "\x1b[27m";
constexpr char kEraseToEnd[] = "\x1b[K";

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

void AppendRow(std::string& out, int number, const TextRow& row, int columns) {
  out += "\x1b[" + std::to_string(number) + ";1H";
  int column = 0;
  bool reversed = false;
  // Writes an escape only where the highlight changes: marks 2 to 5 on a long row switch it on at
  // column 2 and off at column 5.
  auto mark_at = [&](int at) {
    bool want = at >= row.mark_begin && at < row.mark_end;
    if (want != reversed) out += want ? kReverse : kNoReverse;
    reversed = want;
  };
  // Each code point counts as one column and is copied with its continuation bytes, so the cut at
  // the window's width never splits one.
  for (std::size_t i = 0; i < row.text.size() && column < columns;) {
    mark_at(column);
    std::size_t end = i + 1;
    while (end < row.text.size() && IsContinuation(row.text[end])) ++end;
    out.append(row.text, i, end - i);
    i = end;
    ++column;
  }
  // A highlight past the text's end still shows, as blanks.
  for (; column < row.mark_end && column < columns; ++column) {
    mark_at(column);
    out += ' ';
  }
  if (reversed) out += kNoReverse;
  // Erasing from the last column would erase the character just written there.
  if (column < columns) out += kEraseToEnd;
}

}  // namespace

std::string RenderTextRows(const std::vector<TextRow>* shown, const std::vector<TextRow>& rows,
                           WindowSize window) {
  // Stands in for a row either side lacks. After a clear it also matches the empty window, so
  // blank rows write nothing.
  static const TextRow kBlank;
  std::string out;
  if (!shown) out += kClearWindow;
  for (int number = 0; number < window.rows; ++number) {
    std::size_t index = static_cast<std::size_t>(number);
    const TextRow& next = index < rows.size() ? rows[index] : kBlank;
    const TextRow& before = shown && index < shown->size() ? (*shown)[index] : kBlank;
    if (next == before) continue;
    AppendRow(out, number + 1, next, window.columns);
  }
  return out;
}

}  // namespace deadkeys
