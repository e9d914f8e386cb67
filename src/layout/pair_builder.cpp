#include "layout/pair_builder.h"

#include <string>
#include <string_view>
#include <utility>

#include "config/config_reader.h"

namespace deadkeys {

namespace {
// The base characters of a group, up to the line's first blank (the whole line when it has
// none); the group's pairs are these and then the blank itself.
std::string_view GroupBases(const ByteString& base_line) {
  int blank = FirstBlank(base_line);
  return blank == 0 ? base_line.View() : base_line.View().substr(0, blank - 1);
}
}  // namespace

ByteString BuildPairs(const ByteString& dead_keys, const Configuration& configuration) {
  std::size_t length = 0;
  for (const ByteString& line : configuration.base_lines)
    length += 2 * (GroupBases(line).size() + 1);
  std::string pairs(length, ' ');
  std::size_t at = 0;
  for (int group = 0; group < Configuration::kGroups; ++group) {
    char dead_key = static_cast<char>(dead_keys.At(group + 1));
    for (char base : GroupBases(configuration.base_lines[group])) {
      pairs[at++] = dead_key;
      pairs[at++] = base;
    }
    pairs[at++] = dead_key;
    at++;  // the space bar's entry: the blank is already there
  }
  return ByteString(std::move(pairs));
}

int FirstMismatchedGroup(const Configuration& configuration) {
  for (int group = 0; group < Configuration::kGroups; ++group) {
    int pairs = static_cast<int>(GroupBases(configuration.base_lines[group]).size()) + 1;
    if (pairs != configuration.result_counts[group]) return group + 1;
  }
  return 0;
}

}  // namespace deadkeys
