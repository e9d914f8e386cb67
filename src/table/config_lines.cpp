/*
 * Cuts a configuration file into lines by the reader's rules, and finds the bytes of a line that
 * would not survive being written and read back. SplitConfigLines ends a line at a carriage return
 * and swallows the line feeds after it. UncarriedBytes applies the same rules from the other side,
 * so a change to one has to be made in the other.
 */
#include "table/config_lines.h"

namespace deadkeys {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = '\x1A';
}  // namespace

std::string_view ConfigLine::AsRead() const {
  // The view points into bytes, so it must not outlive this line or a change to it.
  return std::string_view(bytes).substr(0, kLongestReadLine);
}

std::vector<UncarriedByte> UncarriedBytes(std::string_view line, bool first_line) {
  std::vector<UncarriedByte> uncarried;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == kEndOfFile) {
      uncarried.push_back({k, LineRuleFault::kEndOfFileMark});
    } else if (line[k] == kCarriageReturn && (k == 0 || line[k - 1] != kLineFeed)) {
      uncarried.push_back({k, LineRuleFault::kCarriageReturn});
    } else if (line[k] == kLineFeed && k == 0 && !first_line) {
      uncarried.push_back({k, LineRuleFault::kLeadingLineFeed});
    } else if (line[k] == kLineFeed && k + 1 == line.size()) {
      // The carriage return written after this line feed would be read as an ordinary byte, and
      // the line would run on into the next.
      uncarried.push_back({k, LineRuleFault::kTrailingLineFeed});
    }
  }
  return uncarried;
}

std::vector<ConfigLine> SplitConfigLines(std::string_view file, int most) {
  std::vector<ConfigLine> lines;
  std::size_t next = 0;
  while (static_cast<int>(lines.size()) < most && next < file.size()) {
    ConfigLine line;
    line.number = static_cast<int>(lines.size()) + 1;
    bool ended_by_return = false;
    while (next < file.size()) {
      char byte = file[next];
      if (byte == kEndOfFile) {
        // The mark's column, counted from 1: in AB followed by 0x1A it is 3. Moving next to the
        // end drops the rest of the file, yet the line so far is kept, even when empty.
        line.end_of_file_mark = static_cast<int>(line.bytes.size()) + 1;
        next = file.size();
        break;
      }
      ++next;
      // A carriage return right after a collected line feed is an ordinary byte.
      if (byte == kCarriageReturn && (line.bytes.empty() || line.bytes.back() != kLineFeed)) {
        ended_by_return = true;
        break;
      }
      line.bytes += byte;
    }
    if (ended_by_return) {
      while (next < file.size() && file[next] == kLineFeed) ++next;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace deadkeys
