// How the program's DOS paths (c:\windows\system\kbdsp.kbd) are found on a drive: drive C is
// a folder of it (of the host, for a folder drive; the volume's root, for an image), and each
// path component is matched against the entries its folder lists, ignoring the case of ASCII
// letters as DOS does. This is the one lookup of every drive: an image's folders are listed as
// a host folder's are, their 8.3 names.
#pragma once

#include <string>
#include <string_view>

#include "services/files/drive.h"

namespace deadkeys {

struct HostPath {
  std::string path;     // the host path of the file (for a missing file, its upper-case name)
  bool exists = false;  // whether the last component matched an existing entry
};

// Resolves a DOS path under the drive-C folder. A path without a drive is taken as on drive C.
// Fails with 53 for another drive or a path that ends in a separator, with 64 for an empty
// path or a name holding control bytes, and with 76 when a folder on the way does not exist
// (also for "." and "..", which are not followed). When a folder on the way is missing or
// cannot be listed, resolved->path names it (the drive-C folder itself, or the missing
// component in upper case below the folders found).
HostStatus ResolveDosPath(Drive& drive, const std::string& drive_c, std::string_view dos_path,
                          HostPath* resolved);

}  // namespace deadkeys
