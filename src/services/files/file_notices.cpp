/*
 * Builds the sentences that tell a user how a file operation ended and what to do next. The
 * functions only join their arguments to fixed text and keep no state, so they can be called in
 * any order, long after the drive call they speak of.
 */
#include "services/files/file_notices.h"

#include "services/text/error.h"

namespace deadkeys {

// The failure came after the commit, so both wordings open by saying that the new file is in
// place; in_image then picks the remedy, a disk check or a sync.
std::string NotSettledAfterReplace(const std::string& path, HostStatus failure, bool in_image) {
  std::string in_place = "the new file " + path + " is in place, but ";
  std::string why = std::string(" (") + ErrorMeaning(failure) + "): ";
  if (in_image) {
    return in_place + "the old one's clusters may not all be free again" + why +
           "a disk check (fsck.fat -a, or scandisk in the emulated machine) frees them";
  }
  return in_place + "its folder could not be flushed to disk" + why +
         "run sync, or a crash now may still undo the update";
}

std::string StagingFileLeft(const std::string& host_path) {
  return "the staging file " + host_path +
         " could not be removed; the file beside it is as it was: remove the staging file by hand";
}

std::string ChangedMeanwhile(const std::string& what) {
  return what + " was replaced or changed by another program while this run waited; run it again";
}

// The result continues a sentence the caller has begun, and an empty one means there is nothing to
// add. For kImageFault, target holds the image's own message and not the end of a link.
std::string CauseWording(const FailureCause& cause) {
  switch (cause.kind) {
    case FailureCause::Kind::kNone:
      break;
    case FailureCause::Kind::kDanglingLink:
      return "a symbolic link to " + cause.target +
             ", which does not exist; no file is created through a link: point the link at a "
             "file, or remove it";
    case FailureCause::Kind::kImageFault:
      return "in a disk image that says: " + cause.target;
    case FailureCause::Kind::kLinkLoop:
      return "a symbolic link in a loop: following it never reaches a file";
    case FailureCause::Kind::kLinkRefused:
      return "a symbolic link, and no link is followed there: remove it";
    case FailureCause::Kind::kOwnerNotKept:
      return "owned by another user, and a rewrite by this user would make it this user's: "
             "it is left as it was; run the update as the file's owner (or as root)";
  }
  return "";
}

}  // namespace deadkeys
