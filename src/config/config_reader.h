// Reads the dead-key configuration: ten lines, a base line and a result line per dead key.
// The same rules serve a file opened through the file services and a text held in memory.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "config/configuration.h"
#include "services/files/files.h"

namespace deadkeys {

inline constexpr int kConfigurationLines = 2 * Configuration::kGroups;

// The configuration the ten lines give, in file order.
Configuration ConfigurationFromLines(const std::array<ByteString, kConfigurationLines>& lines);

// Reads from a file opened for input; raises 62 when the file has fewer than ten lines.
Configuration ReadConfiguration(FileServices& files, int file_number);

// The same from a whole file's bytes; none when they hold fewer than ten lines.
std::optional<Configuration> ParseConfiguration(std::string_view file);

// The 1-based position of the first blank of a line, 0 when it has none.
int FirstBlank(const ByteString& line);

}  // namespace deadkeys
