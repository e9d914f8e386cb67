// The last step of every safe rewrite, for both programs: the written staging file is renamed
// over its target, then the target's folder is flushed. Once renamed, the new file is in place,
// so a folder that cannot be flushed is something to tell, not a failure.
#pragma once

#include <string>

#include "services/host/host_files.h"

namespace deadkeys {

struct StagingCommit {
  HostStatus committed = kHostOk;  // the rename; anything else means the old file stands
  HostStatus flushed = kHostOk;    // the folder's flush, tried only after a rename
};

StagingCommit CommitStaging(HostFiles& host, HostFiles::Handle handle, const std::string& target);

}  // namespace deadkeys
