// The dead-key configuration as read from the ten-line text file: a base line per dead key
// and the result characters of all five groups.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "config/config_format.h"
#include "services/text/byte_string.h"

namespace deadkeys {

// The first line of a file that is longer than the reader keeps, as the lines it read tell it.
// Every line the reader gave before it was whole, so its number is the one an editor shows.
struct LongLine {
  int line = 0;
  std::size_t length = 0;
  // False when the reading stopped inside it: it has at least length bytes.
  bool whole = true;

  bool operator==(const LongLine&) const = default;
};

struct Configuration {
  // The odd lines, whole: base characters up to the first blank, then anything. Group i is at
  // index i - 1.
  std::array<ByteString, config_format::kGroups> base_lines;
  // For each group, the characters its result line gives, one per base character and one for
  // the space bar, all groups joined.
  ByteString result_string;
  // How many bytes each group gave to result_string.
  std::array<int, config_format::kGroups> result_counts{};
  // The first line cut at the reader's limit, whose rest was read as the lines after it.
  std::optional<LongLine> long_line;
};

}  // namespace deadkeys
