/*
 * Words a read-only refusal in Windows terms, with a command that lifts it.
 */
#include "services/host/read_only_wording.h"

namespace deadkeys {

std::string ReadOnlyReason() { return "the file has the read-only attribute"; }

std::string MakeWritableCommand(const std::string& host_path) {
  // The quotes keep a path with spaces as one argument.
  return "attrib -r \"" + host_path + "\"";
}

}  // namespace deadkeys
