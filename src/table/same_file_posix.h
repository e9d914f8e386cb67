// Whether two paths of the host name one file, links followed: kbdtable never writes its output
// over the layout file it reads. And the output that is no file: a device or a pipe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/host/host_files.h"

namespace deadkeys {

// False when either does not exist.
bool SameHostFile(const std::string& a, const std::string& b);

// Writes the bytes to path when it names an existing device, pipe or socket (such as
// /dev/stdout), which a staging file cannot replace; nothing when it names a regular file, a
// folder or nothing at all.
std::optional<HostStatus> WriteToDevice(const std::string& path, std::string_view bytes);

}  // namespace deadkeys
