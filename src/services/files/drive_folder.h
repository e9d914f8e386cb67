// Whether a host path can stand for drive C, and if not why, in the words of the command
// line's error.
#pragma once

#include <optional>
#include <string>

#include "services/host/host_files.h"

namespace deadkeys {

// Nothing when folder names a folder (links followed); else "--drive-c X: no such folder",
// "not a folder", "the path is too long", or "cannot be read (...)" when the host cannot tell.
std::optional<std::string> DriveFolderProblem(HostFiles& host, const std::string& folder);

}  // namespace deadkeys
