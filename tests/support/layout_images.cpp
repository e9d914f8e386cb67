/*
 * Builds the images front to back: LayoutPrefix makes everything up to the dead keys, LayoutFile
 * appends the table and then sets the size field over two filler bytes, and FullTableLayout hands
 * it a full table.
 */
#include "support/layout_images.h"

namespace deadkeys::testing {

std::string LayoutPrefix(std::string_view dead_keys, int table_start) {
  std::string prefix = "DS";
  // table_start counts from 1: with 435 and five dead keys, 425 filler bytes make a prefix of 432,
  // and the count and marker put the first pair at offset 434.
  int filler_length = table_start - 3 - 2 - static_cast<int>(dead_keys.size());
  for (int i = 0; i < filler_length; ++i) {
    // Zero bytes in the header must not be taken for the marker.
    prefix += i % 37 == 5 ? '\0' : static_cast<char>('A' + i % 26);
  }
  return prefix + std::string(dead_keys);
}

std::string LayoutFile(std::string_view pairs, std::string_view results, std::string_view dead_keys,
                       int table_start, std::optional<int> count) {
  std::string file = LayoutPrefix(dead_keys, table_start);
  file += static_cast<char>(count.value_or(static_cast<int>(results.size())));
  file += '\0';
  file += pairs;
  file += results;
  if (file.size() > 13) {
    // Low byte first: a full table makes 1199 bytes, so the field is 1171, stored as 0x93 0x04.
    int size_field = static_cast<int>(file.size()) - 28;
    file[12] = static_cast<char>(size_field % 256);
    file[13] = static_cast<char>(size_field / 256);
  }
  return file;
}

std::string FullTableLayout() {
  const std::string bases = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
  std::string pairs, results;
  for (char dead_key : kUsualDeadKeys) {
    for (char base : bases + " ") {
      pairs += {dead_key, base};
      results += base == ' ' ? dead_key : static_cast<char>(0x80 + results.size() % 0x80);
    }
  }
  return LayoutFile(pairs, results);
}

}  // namespace deadkeys::testing
