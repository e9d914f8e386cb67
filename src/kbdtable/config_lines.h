// The lines of a configuration file split by the program's own line rules, with what a report
// needs besides: each line's whole length before any cut, and where a 0x1A byte stopped the
// reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/text/text_lines.h"

namespace deadkeys {

struct ConfigLine {
  int number = 0;          // 1-based, as an editor counts them
  std::string_view bytes;  // the whole line, without its line end, in the text it came from
  std::optional<int> end_of_file_mark;  // 1-based position of a 0x1A that ended the file here

  // What the reader returns for this line: at most its first 255 bytes.
  std::string_view AsRead() const;
  // False for the place of a 0x1A met before any byte: the reader finds no line there.
  bool Readable() const { return !bytes.empty() || !end_of_file_mark; }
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
// line only to carry its position). The lines view the file's text, which must outlive them.
std::vector<ConfigLine> SplitConfigLines(std::string_view file, int most);

}  // namespace deadkeys
