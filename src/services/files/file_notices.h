// The words for what the file layer has to tell once a run is over: a folder not flushed after
// the rename (or an image not tidied after its new entry), a staging file that could not be
// removed, a file changed by another program before its rewrite, and why a path could not be used
// where its error number does not say it. Both programs say them the same way.
#pragma once

#include <string>

#include "services/files/drive.h"
#include "services/host/host_files.h"

namespace deadkeys {

// What failed once the new file was in place: "the new file X is in place, but its folder
// could not be flushed to disk (...)", or in a disk image "..., but the old one's clusters may
// not all be free again (...)".
std::string NotSettledAfterReplace(const std::string& path, HostStatus failure, bool in_image);
// "the staging file X could not be removed; ..."
std::string StagingFileLeft(const std::string& host_path);
// "the layout was replaced or changed by another program while this run waited; run it
// again", of what ("the layout", "the file").
std::string ChangedMeanwhile(const std::string& what);
// What the path was, said after "X is ": "a symbolic link to Y, which does not exist; ...";
// empty for no cause.
std::string CauseWording(const FailureCause& cause);

}  // namespace deadkeys
