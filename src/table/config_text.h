// A configuration file's text read back the way the program reads its file: its own line
// reader and configuration reader, over an in-memory drive.
#pragma once

#include <optional>
#include <string_view>

#include "config/configuration.h"

namespace deadkeys {

// None when the program's reader fails on the text (fewer than ten lines, for one).
std::optional<Configuration> ReadConfigurationText(std::string_view text);

}  // namespace deadkeys
