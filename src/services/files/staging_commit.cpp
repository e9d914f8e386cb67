/*
 * Renames the staging file first and flushes the folder only if that succeeded; otherwise flushed
 * keeps its default.
 */
#include "services/files/staging_commit.h"

namespace deadkeys {

StagingCommit CommitStaging(HostFiles& host, HostFiles::Handle handle, const std::string& target) {
  StagingCommit result;
  result.committed = host.CommitStaging(handle);
  if (result.committed == kHostOk) result.flushed = host.SyncFolder(target);
  return result;
}

}  // namespace deadkeys
