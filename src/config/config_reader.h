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

}  // namespace deadkeys
