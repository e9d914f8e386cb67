#include "table/config_lines.h"

#include "services/text/text_lines.h"

namespace deadkeys {

std::string_view ConfigLine::AsRead() const {
  return std::string_view(bytes).substr(0, kLongestReadLine);
}

std::vector<ConfigLine> SplitConfigLines(std::string_view file, int most) {
  std::vector<ConfigLine> lines;
  while (static_cast<int>(lines.size()) < most && !file.empty()) {
    // Whole lines: a report wants a long line's full length, not the reader's cut.
    TextLine found = NextTextLine(file, std::string_view::npos, false);
    ConfigLine line;
    line.number = static_cast<int>(lines.size()) + 1;
    line.bytes = file.substr(0, found.length);
    if (found.end == TextLine::kEndOfFileMark) {
      line.end_of_file_mark = static_cast<int>(found.length) + 1;
      file = {};
    } else {
      file.remove_prefix(found.consumed);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace deadkeys
