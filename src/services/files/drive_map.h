// How the program's DOS paths (c:\windows\system\kbdsp.kbd) are found on a drive: drive C is
// a folder of it (of the host, for a folder drive; the volume's root, for an image), and each
// path component is matched against the entries its folder lists, ignoring the case of ASCII
// letters as DOS does. This is the one lookup of every drive: an image's folders are listed as
// a host folder's are, their 8.3 names.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/files/drive.h"

namespace deadkeys {

struct HostPath {
  std::string path;     // the host path of the file (for a missing file, its upper-case name)
  bool exists = false;  // whether the last component matched an existing entry
};

// Drive C for one run: the drive and its folder that stands for drive C, and the listing of
// each folder the lookups have read, kept for the rest of the run. A run looks up its files in
// the same two or three folders, and reads each listing once; what it creates is noted.
class DriveMap {
 public:
  DriveMap(Drive& drive, std::string drive_c);

  // Resolves a DOS path under the drive-C folder. A path without a drive is taken as on drive
  // C. Fails with 53 for another drive or a path that ends in a separator, with 64 for an empty
  // path or a name holding control bytes, and with 76 when a folder on the way does not exist
  // (also for "." and "..", which are not followed). When a folder on the way is missing or
  // cannot be listed, resolved->path names it (the drive-C folder itself, or the missing
  // component in upper case below the folders found). A listing that failed is not kept.
  HostStatus Resolve(std::string_view dos_path, HostPath* resolved);
  // The run created this file (a path Resolve gave): later lookups find it.
  void NoteCreated(const std::string& host_path);

  const std::string& drive_c() const { return drive_c_; }

 private:
  // The names in the folder, listed on first use; nothing when it cannot be listed.
  const std::vector<std::string>* Listing(const std::string& folder, HostStatus* status);

  Drive& drive_;
  std::string drive_c_;
  std::vector<std::pair<std::string, std::vector<std::string>>> listings_;  // by folder
};

// One lookup with a drive map of its own.
HostStatus ResolveDosPath(Drive& drive, const std::string& drive_c, std::string_view dos_path,
                          HostPath* resolved);

}  // namespace deadkeys
