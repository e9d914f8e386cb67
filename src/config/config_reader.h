// Reads the dead-key configuration: ten lines, a base line and a result line per dead key.
// The same rules serve a file opened through the file services and a text held in memory.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_format.h"
#include "config/configuration.h"
#include "services/files/files.h"

namespace deadkeys {

// How a configuration that ends before its tenth line ended, as its report tells it.
struct ConfigurationShortfall {
  int lines_found = 0;
  bool end_of_file_mark = false;  // a 0x1A byte ended the file
  bool line_feeds = false;        // a line found holds a line feed, which ends no line
  // A line cut by the reader: the file has fewer lines than were found, one of them too long.
  std::optional<LongLine> long_line;

  bool operator==(const ConfigurationShortfall&) const = default;
};

// What reading a configuration gave: the configuration, or else how the file fell short.
struct ConfigurationRead {
  std::optional<Configuration> configuration;
  ConfigurationShortfall shortfall;  // when there is no configuration
};

// The configuration the ten lines give, in file order.
Configuration ConfigurationFromLines(const std::array<ByteString, config_format::kLines>& lines);

// Reads from a file opened for input; raises 62 when the file has fewer than ten lines.
Configuration ReadConfiguration(FileServices& files, int file_number);

// The same from a whole file's bytes.
ConfigurationRead ParseConfiguration(std::string_view file);

// The shortfall of a reading that found only these lines (each as the reader returned it).
ConfigurationShortfall ShortfallOf(const std::vector<std::string_view>& lines,
                                   bool end_of_file_mark);

// The first line the reader cut at its limit, among the lines it returned (in order); the
// rest of a cut line is in the lines returned after it. file_ended: nothing followed the last
// of them, so a line the reading stopped inside ended there too.
std::optional<LongLine> FirstLongLine(const std::vector<std::string_view>& lines_read,
                                      bool file_ended);

// The file's lines that the lines read come from: each cut line joined with its rest.
std::vector<std::string> JoinCutLines(const std::vector<std::string_view>& lines_read);

}  // namespace deadkeys
