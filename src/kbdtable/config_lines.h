// The lines of a configuration file split by the program's own line rules, with what a report
// needs besides: each line's whole length before any cut, and where a 0x1A byte stopped the
// reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_format.h"
#include "config/config_reader.h"
#include "services/text/text_lines.h"

namespace deadkeys {

// The most bytes of one line that deadkeys can read: its ten lines, each cut at 255 bytes,
// could all come from them. Nothing after a longer line is ever read.
inline constexpr std::size_t kLongestLineRead =
    static_cast<std::size_t>(config_format::kLines) * config_format::kLineLimit;

struct ConfigLine {
  int number = 0;          // 1-based, as an editor counts them
  std::string_view bytes;  // the whole line, without its line end, in the text it came from
  std::optional<int> end_of_file_mark;  // 1-based position of a 0x1A that ended the file here

  // What the reader returns for this line: at most its first 255 bytes.
  std::string_view AsRead() const;
  // False for the place of a 0x1A met before any byte: the reader finds no line there.
  bool Readable() const { return !bytes.empty() || !end_of_file_mark; }
  // Longer than deadkeys reads: bytes then holds its first kLongestLineRead + 1 bytes.
  bool PastWhatIsRead() const { return bytes.size() > kLongestLineRead; }
};

// The ways a byte can fail to come back as it stands from a line written with CR LF after it.
enum class LineRuleFault {
  kEndOfFileMark,     // 0x1A ends the file
  kCarriageReturn,    // not right after a line feed, it ends the line
  kLeadingLineFeed,   // skipped as part of the previous line's end
  kTrailingLineFeed,  // keeps the carriage return after it from ending the line
};

struct UncarriedByte {
  std::size_t index = 0;  // 0-based, in the line
  LineRuleFault fault;
};

// The bytes of a line, in order, that the line rules would not give back were the line
// written with CR LF after it; the file's first line may start with a line feed.
std::vector<UncarriedByte> UncarriedBytes(std::string_view line, bool first_line);

// The first `most` lines; fewer when the file ends (a 0x1A at the start of a line gives a
// line only to carry its position) and none after a line past what deadkeys reads. The lines
// view the file's text, which must outlive them.
std::vector<ConfigLine> SplitConfigLines(std::string_view file, int most);

// How much of a configuration the check needs, and deadkeys reads: its ten lines, up to a
// 0x1A or to a line past what is read, whichever comes first. Told the text as it grows, it
// looks at each new byte about once, so a reading of any length takes time in proportion.
class ConfigurationReach {
 public:
  // Whether text, all that was read from the file's start, holds all that is needed; the
  // same text, longer each time, at every call.
  bool Enough(std::string_view text);

 private:
  std::size_t line_start_ = 0;  // of the first line not yet whole
  int lines_ = 0;               // whole lines before it
  bool in_line_feeds_ = false;  // the line feeds after a carriage return may go on
};

}  // namespace deadkeys
