/*
 * Gives the POSIX wording for read-only files; u+w suffices, as one write bit ends that state.
 */
#include "services/host/read_only_wording.h"

namespace deadkeys {

std::string ReadOnlyReason() {
  return "a file without any write permission bit counts as read-only, as the DOS attribute, even "
         "for root";
}

std::string MakeWritableCommand(const std::string& host_path) { return "chmod u+w " + host_path; }

}  // namespace deadkeys
