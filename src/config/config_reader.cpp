#include "config/config_reader.h"

#include <algorithm>
#include <string>

#include "services/text/text_lines.h"

namespace deadkeys {

using namespace config_format;

Configuration ConfigurationFromLines(const std::array<ByteString, kLines>& lines) {
  Configuration configuration;
  std::vector<std::string_view> read;
  read.reserve(lines.size());
  for (const ByteString& line : lines) read.push_back(line.View());
  // The file may go on after the tenth line read.
  configuration.long_line = FirstLongLine(read, false);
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
  shortfall.long_line = FirstLongLine(lines, true);
  return shortfall;
}

std::optional<LongLine> FirstLongLine(const std::vector<std::string_view>& lines_read,
                                      bool file_ended) {
  // A line the reader returns at its limit was cut there (also one of exactly that many bytes:
  // its carriage return then ends an empty line of its own).
  auto cut = [](std::string_view line) { return line.size() == kLineLimit; };
  auto first = std::find_if(lines_read.begin(), lines_read.end(), cut);
  if (first == lines_read.end()) return std::nullopt;
  LongLine found;
  found.line = static_cast<int>(first - lines_read.begin()) + 1;
  auto rest = first;
  for (; rest != lines_read.end(); ++rest) {
    found.length += rest->size();
    if (!cut(*rest)) break;
  }
  found.whole = rest != lines_read.end() || file_ended;
  return found;
}

std::vector<std::string> JoinCutLines(const std::vector<std::string_view>& lines_read) {
  std::vector<std::string> lines;
  bool goes_on = false;  // the line before was cut: this one is its rest
  for (std::string_view line : lines_read) {
    if (goes_on) {
      lines.back().append(line);
    } else {
      lines.emplace_back(line);
    }
    goes_on = line.size() == kLineLimit;
  }
  return lines;
}

}  // namespace deadkeys
