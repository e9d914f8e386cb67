// How the host marks a file read-only, in the words the explanation after a run uses.
#pragma once

#include <string>

namespace deadkeys {

// What makes a file read-only here, said after "may not be written (access denied); ".
std::string ReadOnlyReason();
// A command that makes the file writable here.
std::string MakeWritableCommand(const std::string& host_path);

}  // namespace deadkeys
