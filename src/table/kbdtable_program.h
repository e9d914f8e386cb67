// The whole of kbdtable once its command line is read: the files read through the host, the
// command carried out, its report written, and the exit status (0 nothing wrong, 1 problems
// found or a file that cannot be read or written, 2 a wrong command line).
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "services/host/host_files.h"

namespace deadkeys {

struct KbdtableHost {
  HostFiles& files;
  // Whether two host paths name the same existing file (through links too).
  std::function<bool(const std::string&, const std::string&)> same_file;
  std::ostream& out;
  std::ostream& err;
};

// arguments holds what follows the program name.
int RunKbdtable(const std::vector<std::string>& arguments, KbdtableHost& host);

}  // namespace deadkeys
