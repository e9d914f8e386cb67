// The whole of kbdtable once its command line is read: the files read through the host, the
// command carried out, its report written, and the exit status (0 nothing wrong, 1 problems
// found or a file that cannot be read or written, 2 a wrong command line).
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "services/host/host_files.h"

namespace deadkeys {

struct KbdtableHost {
  HostFiles& files;
  // Whether two host paths name the same existing file (through links too).
  std::function<bool(const std::string&, const std::string&)> same_file;
  std::ostream& out;
  std::ostream& err;
  // Writes bytes to a path that names a device or a pipe (/dev/stdout) rather than a file,
  // which cannot be replaced through a staging file; nothing when the path is no such thing.
  std::function<std::optional<HostStatus>(const std::string&, std::string_view)> write_to_device;
};

// arguments holds what follows the program name.
int RunKbdtable(const std::vector<std::string>& arguments, KbdtableHost& host);

}  // namespace deadkeys
