// The words for what a rewrite leaves to be told once it is over without having failed: a
// folder not flushed after the rename, a staging file that could not be removed. Both programs
// say them the same way.
#pragma once

#include <string>

#include "services/host/host_files.h"

namespace deadkeys {

// "the new file X is in place, but its folder could not be flushed to disk (...)"
std::string FolderNotFlushed(const std::string& host_path, HostStatus failure);
// "the staging file X could not be removed; ..."
std::string StagingFileLeft(const std::string& host_path);

}  // namespace deadkeys
