#include "layout/pair_builder.h"

#include "config/config_reader.h"

namespace deadkeys {

namespace {
// The base characters of a group and the blank that ends them (one is added when the line
// has none).
ByteString GroupBases(const ByteString& base_line) {
  ByteString bases = base_line + ByteString(" ");
  return bases.Left(FirstBlank(bases));
}
}  // namespace

ByteString BuildPairs(const ByteString& dead_keys, const Configuration& configuration) {
  std::string pairs;
  for (int group = 0; group < Configuration::kGroups; ++group) {
    char dead_key = static_cast<char>(dead_keys.At(group + 1));
    ByteString bases = GroupBases(configuration.base_lines[group]);
    for (char base : bases.View()) {
      pairs += dead_key;
      pairs += base;
    }
  }
  return ByteString(pairs);
}

int FirstMismatchedGroup(const Configuration& configuration) {
  for (int group = 0; group < Configuration::kGroups; ++group) {
    if (GroupBases(configuration.base_lines[group]).Length() != configuration.result_counts[group]) {
      return group + 1;
    }
  }
  return 0;
}

}  // namespace deadkeys
