#include "services/files/drive_folder.h"

#include "services/text/error.h"

namespace deadkeys {

std::optional<std::string> DriveFolderProblem(HostFiles& host, const std::string& folder) {
  if (folder.empty()) return "option '--drive-c' needs a folder";
  HostEntry entry;
  if (HostStatus status = host.InspectPath(folder, &entry); status != kHostOk) {
    // Only what is known to be missing is called missing: a failing disk is not.
    return "--drive-c " + folder + ": cannot be read (" + ErrorMeaning(status) + ")";
  }
  switch (entry.kind) {
    case HostEntry::Kind::kFolder:
      return std::nullopt;
    case HostEntry::Kind::kMissing:
      return "--drive-c " + folder + ": no such folder";
    case HostEntry::Kind::kNameTooLong:
      return "--drive-c " + folder + ": the path is too long";
    default:
      return "--drive-c " + folder + ": not a folder";
  }
}

}  // namespace deadkeys
