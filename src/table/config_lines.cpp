#include "table/config_lines.h"

namespace deadkeys {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfFile = '\x1A';
}  // namespace

std::string_view ConfigLine::AsRead() const {
  return std::string_view(bytes).substr(0, kLongestReadLine);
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
