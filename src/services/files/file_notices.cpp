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

}  // namespace deadkeys
