// A history of rewrites of the tests' own: a temporary folder given as XDG_STATE_HOME (and as
// LOCALAPPDATA, for the Windows build), so that no test writes into the real home, and ways to
// look at what the history keeps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "services/files/history_place.h"
#include "services/files/history_store.h"
#include "support/temp_drive.h"

namespace deadkeys {

class TempHistory {
 public:
  // Where the host's rule puts the history for that environment.
  HistoryPlace Place() const;
  std::string Folder() const { return Place().folder; }
  // The names in the store's folder, sorted; none when it was never made.
  std::vector<std::string> Files() const;
  // The entries of the file at a host path, oldest first, read through the real host.
  std::vector<HistoryEntry> Entries(const std::string& host_path) const;
  // What a rewrite of the file at host_path from old_bytes to new_bytes, stopped anywhere,
  // must leave, the file now holding file_now: the old file and no entry, or the entry on disk
  // (the old bytes kept whole) and then the old or the new file; an entry beside the old file
  // never looks committed, and no staging file stays in the store. With copy_optional the new
  // file may also stand without a copy (deadkeys writes when the history cannot be written).
  // What is wrong, or nothing.
  std::optional<std::string> Broken(const std::string& host_path, const std::string& old_bytes,
                                    const std::string& new_bytes, const std::string& file_now,
                                    bool copy_optional = false) const;
  // The state folder itself, for a test that puts something in the history's way.
  TempDrive& state() { return state_; }

 private:
  TempDrive state_;
};

}  // namespace deadkeys
