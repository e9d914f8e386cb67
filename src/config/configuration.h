// The dead-key configuration as read from the ten-line text file: a base line per dead key
// and the result characters of all five groups.
#pragma once

#include <array>

#include "config/config_format.h"
#include "services/text/byte_string.h"

namespace deadkeys {

struct Configuration {
  // The odd lines, whole: base characters up to the first blank, then anything. Group i is at
  // index i - 1.
  std::array<ByteString, config_format::kGroups> base_lines;
  // For each group, the characters its result line gives, one per base character and one for
  // the space bar, all groups joined.
  ByteString result_string;
  // How many bytes each group gave to result_string.
  std::array<int, config_format::kGroups> result_counts{};
};

}  // namespace deadkeys
