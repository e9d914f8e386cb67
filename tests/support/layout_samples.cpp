/*
 * Joins the samples from plain pieces, with a header in MakeLayout just long enough to put the
 * entries at table_start.
 */
#include "support/layout_samples.h"

namespace deadkeys {

std::string MakeLayout(int table_start, const std::string& old_entries) {
  std::string header = "DS";
  // The 8 is the five dead keys, the count, the marker and one more because table_start counts
  // from 1.
  for (int offset = 2; offset < table_start - 8; ++offset) {
    header += static_cast<char>(offset == 20 ? 0 : 'A' + offset % 26);
  }
  // An entry takes three bytes, so the default twelve give a count of 4.
  return header + kSpanishDeadKeys + static_cast<char>(old_entries.size() / 3) + '\0' + old_entries;
}

std::string ConfigText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string CommonConfig() {
  return ConfigText({"aeiou ", "\xE1\xE9\xED\xF3\xFA\xB4", "aeiou ", "\xE0\xE8\xEC\xF2\xF9`",
                     "aeiou ", "\xE2\xEA\xEE\xF4\xFB^", "aeiou ", "\xE4\xEB\xEF\xF6\xFC\xA8", "ao ",
                     "\xE3\xF5~"});
}

}  // namespace deadkeys
