// Reads the dead-key configuration: ten lines, a base line and a result line per dead key.
#pragma once

#include "config/configuration.h"
#include "services/files/files.h"

namespace deadkeys {

// Reads from a file opened for input; raises 62 when the file has fewer than ten lines.
Configuration ReadConfiguration(FileServices& files, int file_number);

// The 1-based position of the first blank of a line, 0 when it has none.
int FirstBlank(const ByteString& line);

}  // namespace deadkeys
