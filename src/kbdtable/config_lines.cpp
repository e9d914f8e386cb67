#include "kbdtable/config_lines.h"

#include <algorithm>

#include "config/config_format.h"
#include "services/text/text_lines.h"

namespace deadkeys {

namespace {
// Room for a whole configuration at once; a longer draft grows past it.
constexpr int kLinesReserved = 12;
}  // namespace

std::string_view ConfigLine::AsRead() const {
  return std::string_view(bytes).substr(0, config_format::kLineLimit);
}

std::vector<UncarriedByte> UncarriedBytes(std::string_view line, bool first_line) {
  // Read back by the reader's own rules, the line written with CR LF after it.
  std::vector<UncarriedByte> uncarried;
  std::string written = "\r" + std::string(line) + "\r\n";
  // The line end before the line takes the line feeds it starts with.
  if (!first_line && NextTextLine(written, std::string_view::npos, false).consumed > 1) {
    uncarried.push_back({0, LineRuleFault::kLeadingLineFeed});
  }
  for (std::size_t at = 1;;) {
    TextLine read =
        NextTextLine(std::string_view(written).substr(at), std::string_view::npos, false);
    std::size_t stop = at - 1 + read.length;  // in the line
    if (read.end == TextLine::kEndOfBytes) {
      // The carriage return after the line was taken as an ordinary byte.
      uncarried.push_back({line.size() - 1, LineRuleFault::kTrailingLineFeed});
      break;
    }
    if (stop >= line.size()) break;
    uncarried.push_back({stop, read.end == TextLine::kEndOfFileMark
                                   ? LineRuleFault::kEndOfFileMark
                                   : LineRuleFault::kCarriageReturn});
    // What follows the stop is read as if the line went on, to find every byte at fault.
    at = stop + 2;
  }
  return uncarried;
}

std::vector<ConfigLine> SplitConfigLines(std::string_view file, int most) {
  std::vector<ConfigLine> lines;
  lines.reserve(static_cast<std::size_t>(std::clamp(most, 0, kLinesReserved)));
  while (static_cast<int>(lines.size()) < most && !file.empty()) {
    // Whole lines: a report wants a long line's full length, not the reader's cut, up to
    // what deadkeys can read of it.
    TextLine found = NextTextLine(file, kLongestLineRead + 1, false);
    ConfigLine line;
    line.number = static_cast<int>(lines.size()) + 1;
    line.bytes = file.substr(0, found.length);
    if (found.end == TextLine::kEndOfFileMark || found.end == TextLine::kCut) {
      if (found.end == TextLine::kEndOfFileMark) {
        line.end_of_file_mark = static_cast<int>(found.length) + 1;
      }
      file = {};
    } else {
      file.remove_prefix(found.consumed);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool ConfigurationReach::Enough(std::string_view text) {
  for (;;) {
    if (lines_ == config_format::kLines) return true;
    if (in_line_feeds_) {
      line_start_ = PastLineFeeds(text, line_start_);
      if (line_start_ == text.size()) return false;
      in_line_feeds_ = false;
    }
    // Only the line not yet whole is looked at again, and no further than a line is read.
    std::string_view rest = text.substr(line_start_);
    TextLine line = NextTextLine(rest, kLongestLineRead + 1, true);
    if (line.end == TextLine::kEndOfBytes) {
      // Either the line goes on, or it ended with a carriage return whose line feeds reach
      // the end of what was read: then the line is whole, and its line feeds are skipped as
      // they come, not looked at again.
      TextLine ended = NextTextLine(rest, kLongestLineRead + 1, false);
      if (ended.end != TextLine::kReturn) return false;
      line_start_ += ended.consumed;
      ++lines_;
      in_line_feeds_ = true;
      continue;
    }
    if (line.end != TextLine::kReturn) return true;  // a 0x1A, or a line past what is read
    line_start_ += line.consumed;
    ++lines_;
  }
}

}  // namespace deadkeys
