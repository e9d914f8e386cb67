#include "layout/pair_builder.h"

#include <string>
#include <string_view>
#include <utility>

#include "config/config_format.h"

namespace deadkeys {

using config_format::BaseCharacters;
using config_format::kGroups;

ByteString BuildPairs(const ByteString& dead_keys, const Configuration& configuration) {
  std::size_t length = 0;
  for (const ByteString& line : configuration.base_lines)
    length += 2 * (BaseCharacters(line.View()).size() + 1);
  std::string pairs(length, config_format::kBlank);
  std::size_t at = 0;
  for (int group = 1; group <= kGroups; ++group) {
    char dead_key = static_cast<char>(dead_keys.At(group));
    for (char base : BaseCharacters(configuration.base_lines[group - 1].View())) {
      pairs[at++] = dead_key;
      pairs[at++] = base;
    }
    pairs[at++] = dead_key;
    at++;  // the space bar's entry: the blank is already there
  }
  return ByteString(std::move(pairs));
}

int FirstMismatchedGroup(const Configuration& configuration) {
  for (int group = 1; group <= kGroups; ++group) {
    int pairs =
        static_cast<int>(BaseCharacters(configuration.base_lines[group - 1].View()).size()) + 1;
    if (pairs != configuration.result_counts[group - 1]) return group;
  }
  return 0;
}

}  // namespace deadkeys
