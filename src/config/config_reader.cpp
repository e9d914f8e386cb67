#include "config/config_reader.h"

#include <string>

#include "services/text/text_lines.h"

namespace deadkeys {

int FirstBlank(const ByteString& line) { return line.Find(ByteString(" ")); }

Configuration ConfigurationFromLines(const std::array<ByteString, kConfigurationLines>& lines) {
  Configuration configuration;
  for (int group = 0; group < Configuration::kGroups; ++group) {
    const ByteString& base_line = lines[2 * group];
    // A short result line gives what it has; the groups after it then move forward.
    ByteString results = lines[2 * group + 1].Left(FirstBlank(base_line));
    configuration.base_lines[group] = base_line;
    configuration.result_string += results;
    configuration.result_counts[group] = results.Length();
  }
  return configuration;
}

Configuration ReadConfiguration(FileServices& files, int file_number) {
  std::array<ByteString, kConfigurationLines> lines;
  for (ByteString& line : lines) line = files.ReadLine(file_number);
  return ConfigurationFromLines(lines);
}

std::optional<Configuration> ParseConfiguration(std::string_view file) {
  std::array<ByteString, kConfigurationLines> lines;
  for (ByteString& line : lines) {
    TextLine found = NextTextLine(file, FileServices::kMaxLineLength, false);
    if (found.length == 0 && found.end != TextLine::kReturn) return std::nullopt;
    line = ByteString(file.substr(0, found.length));
    // Nothing after a 0x1A is read.
    file = found.end == TextLine::kEndOfFileMark ? std::string_view() : file.substr(found.consumed);
  }
  return ConfigurationFromLines(lines);
}

}  // namespace deadkeys
