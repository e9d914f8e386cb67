// The dead-key configuration as read from the ten-line text file: a base line per dead key
// and the result characters of all five groups.
#pragma once

#include <array>

#include "services/text/byte_string.h"

namespace deadkeys {

struct Configuration {
  static constexpr int kGroups = 5;
  // The odd lines, whole: base characters up to the first blank, then anything.
  std::array<ByteString, kGroups> base_lines;
  // For each group, the characters its result line gives, one per base character and one for
  // the space bar, all groups joined.
  ByteString result_string;
  // How many bytes each group gave to result_string.
  std::array<int, kGroups> result_counts{};
};

}  // namespace deadkeys
