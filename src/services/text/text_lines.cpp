/*
 * Finds one line at the front of a byte block in a single forward pass. The result gives its
 * length, the bytes to step over and the reason it ended. Nothing is kept between calls, so the
 * caller moves the text on itself.
 */
#include "services/text/text_lines.h"

namespace deadkeys {

namespace {
constexpr char kCarriageReturn = '\x0D';
constexpr char kLineFeed = '\x0A';
constexpr char kEndOfFileMark = '\x1A';
}  // namespace

TextLine NextTextLine(std::string_view text, std::size_t longest, bool more_follows) {
  TextLine line;
  bool after_line_feed = false;
  for (std::size_t at = 0;; ++at) {
    // Comes before the end-of-bytes test: with longest 3, "abc" and a return is cut after "abc",
    // and the return then makes an empty line of its own.
    if (at == longest) {
      line.length = line.consumed = at;
      line.end = TextLine::kCut;
      return line;
    }
    if (at == text.size()) break;
    char byte = text[at];
    if (byte == kEndOfFileMark) {
      line.length = line.consumed = at;
      line.end = TextLine::kEndOfFileMark;
      return line;
    }
    if (byte == kCarriageReturn && !after_line_feed) {
      std::size_t next = PastLineFeeds(text, at + 1);
      if (next == text.size() && more_follows) break;
      line.length = at;
      line.consumed = next;
      line.end = TextLine::kReturn;
      return line;
    }
    after_line_feed = byte == kLineFeed;
  }
  line.length = line.consumed = more_follows ? 0 : text.size();
  line.end = TextLine::kEndOfBytes;
  return line;
}

std::size_t PastLineFeeds(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] == kLineFeed) ++from;
  return from;
}

}  // namespace deadkeys
