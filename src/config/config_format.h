// The shape of a configuration file, for everything that reads, writes or reports one: ten
// lines, two for each of the five dead keys (the base line 2i - 1 and the result line 2i), each
// kept to 255 bytes by the reader, and a base line's characters ended by its first blank.
// Groups and lines are counted from 1, as an editor counts lines.
#pragma once

#include <cstddef>
#include <string_view>

#include "services/text/text_lines.h"

namespace deadkeys {

namespace config_format {

inline constexpr int kGroups = 5;           // one per dead key, in the layout's order
inline constexpr int kLines = 2 * kGroups;  // ten; nothing after them is read

constexpr int BaseLineOf(int group) { return 2 * group - 1; }
constexpr int ResultLineOf(int group) { return 2 * group; }
constexpr int GroupOfLine(int line) { return (line + 1) / 2; }

// The reader keeps at most this many bytes of a line. A line of exactly that many is cut before
// its carriage return, which then ends an empty line of its own: a line holds one byte fewer.
inline constexpr std::size_t kLineLimit = kLongestTextLine;
inline constexpr std::size_t kLongestLine = kLineLimit - 1;

// The base characters end at the first blank; the blank itself stands for the space bar.
inline constexpr char kBlank = ' ';

// The 1-based position of a line's first blank, 0 when it has none.
constexpr int FirstBlank(std::string_view line) {
  std::size_t blank = line.find(kBlank);
  return blank == std::string_view::npos ? 0 : static_cast<int>(blank) + 1;
}

// The base characters of a base line: the bytes before its first blank, all of it when it has
// none. A group's pairs are these and then the blank.
constexpr std::string_view BaseCharacters(std::string_view base_line) {
  int blank = FirstBlank(base_line);
  return blank == 0 ? base_line : base_line.substr(0, static_cast<std::size_t>(blank) - 1);
}

}  // namespace config_format

}  // namespace deadkeys
