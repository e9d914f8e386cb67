// The whole of kbdtable once its command line is read: the files read through the host, the
// command carried out, its report written, and the exit status (0 nothing wrong, 1 problems
// found or a file that cannot be read or written, 2 a wrong command line).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "services/host/host_files.h"

namespace deadkeys {

struct KbdtableHost {
  HostFiles& files;  // also tells whether two paths name one file
  std::ostream& out;
  std::ostream& err;
};

// arguments holds what follows the program name.
int RunKbdtable(const std::vector<std::string>& arguments, KbdtableHost& host);

}  // namespace deadkeys
