#include "services/files/file_notices.h"

#include "services/text/error.h"

namespace deadkeys {

std::string FolderNotFlushed(const std::string& host_path, HostStatus failure) {
  return "the new file " + host_path +
         " is in place, but its folder could not be flushed to disk (" + ErrorMeaning(failure) +
         "): run sync, or a crash now may still undo the update";
}

std::string StagingFileLeft(const std::string& host_path) {
  return "the staging file " + host_path +
         " could not be removed; the file beside it is as it was: remove the staging file by hand";
}

std::string ChangedMeanwhile(const std::string& what) {
  return what + " was replaced or changed by another program while this run waited; run it again";
}

std::string CauseWording(const FailureCause& cause) {
  switch (cause.kind) {
    case FailureCause::Kind::kNone:
      break;
    case FailureCause::Kind::kDanglingLink:
      return "a symbolic link to " + cause.target +
             ", which does not exist; no file is created through a link: point the link at a "
             "file, or remove it";
    case FailureCause::Kind::kLinkLoop:
      return "a symbolic link in a loop: following it never reaches a file";
    case FailureCause::Kind::kOwnerNotKept:
      return "owned by another user, and a rewrite by this user would make it this user's: "
             "it is left as it was; run the update as the file's owner (or as root)";
  }
  return "";
}

}  // namespace deadkeys
