#include "config/config_reader.h"

#include <string>

#include "services/text/text_lines.h"

namespace deadkeys {

using namespace config_format;

Configuration ConfigurationFromLines(const std::array<ByteString, kLines>& lines) {
  Configuration configuration;
  for (int group = 1; group <= kGroups; ++group) {
    const ByteString& base_line = lines[BaseLineOf(group) - 1];
    // A short result line gives what it has; the groups after it then move forward.
    ByteString results = lines[ResultLineOf(group) - 1].Left(FirstBlank(base_line.View()));
    configuration.base_lines[group - 1] = base_line;
    configuration.result_string += results;
    configuration.result_counts[group - 1] = results.Length();
  }
  return configuration;
}

Configuration ReadConfiguration(FileServices& files, int file_number) {
  std::array<ByteString, kLines> lines;
  for (ByteString& line : lines) line = files.ReadLine(file_number);
  return ConfigurationFromLines(lines);
}

ConfigurationRead ParseConfiguration(std::string_view file) {
  std::array<ByteString, kLines> lines;
  bool ended = false;  // by a 0x1A: nothing after it is read
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TextLine found = ended ? TextLine{} : NextTextLine(file, kLineLimit, false);
    ended = ended || found.end == TextLine::kEndOfFileMark;
    if (found.length == 0 && found.end != TextLine::kReturn) {
      std::vector<std::string_view> found_lines;
      for (std::size_t k = 0; k < i; ++k) found_lines.push_back(lines[k].View());
      return {std::nullopt, ShortfallOf(found_lines, ended)};
    }
    lines[i] = ByteString(file.substr(0, found.length));
    file = ended ? std::string_view() : file.substr(found.consumed);
  }
  return {ConfigurationFromLines(lines), {}};
}

ConfigurationShortfall ShortfallOf(const std::vector<std::string_view>& lines,
                                   bool end_of_file_mark) {
  ConfigurationShortfall shortfall;
  shortfall.lines_found = static_cast<int>(lines.size());
  shortfall.end_of_file_mark = end_of_file_mark;
  for (std::string_view line : lines) {
    shortfall.line_feeds = shortfall.line_feeds || line.find('\n') != std::string_view::npos;
  }
  return shortfall;
}

}  // namespace deadkeys
