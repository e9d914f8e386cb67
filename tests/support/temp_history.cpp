/*
 * Keeps a rewrite history in a temporary folder and checks what a rewrite left there. Place points
 * the history at that folder, and Files and Entries read it back. Broken combines them to judge
 * the state after a run that may have stopped midway.
 */
#include "support/temp_history.h"

#include <filesystem>
#include <memory>

#include "services/host/environment.h"
#include "services/host/host_factory.h"
#include "services/text/sha256.h"

namespace deadkeys {

HistoryPlace TempHistory::Place() const {
  std::string root = state_.root().string();
  return HostHistoryPlace(GivenEnvironment({{"XDG_STATE_HOME", root}, {"LOCALAPPDATA", root}}));
}

std::vector<std::string> TempHistory::Files() const {
  std::error_code error;
  // Before the history folder exists there is nothing to list, and List would throw.
  if (!std::filesystem::is_directory(Folder(), error)) return {};
  return state_.List(std::filesystem::path(Folder()).filename().string());
}

std::vector<HistoryEntry> TempHistory::Entries(const std::string& host_path) const {
  std::unique_ptr<HostFiles> host = MakeHostFiles();
  HistoryStore store(*host, Folder());
  std::vector<HistoryEntry> entries;
  store.Entries(HistoryFile{"", host_path}, &entries);
  return entries;
}

// Returns the first rule found broken, or nothing when all hold. The later checks rely on the
// earlier ones: the file is wholly old or wholly new, and at most one entry exists.
std::optional<std::string> TempHistory::Broken(const std::string& host_path,
                                               const std::string& old_bytes,
                                               const std::string& new_bytes,
                                               const std::string& file_now,
                                               bool copy_optional) const {
  if (file_now != old_bytes && file_now != new_bytes) return "the file is neither old nor new";
  for (const std::string& name : Files()) {
    if (!name.ends_with(".history") && !name.ends_with(".old")) return "left in the store: " + name;
  }
  std::vector<HistoryEntry> entries = Entries(host_path);
  if (entries.empty()) {
    // Without an entry the old file is fine, as nothing was replaced; the new one is accepted only
    // where the copy is optional.
    if (file_now == new_bytes && !copy_optional) return "the new file stands without a copy";
    return std::nullopt;
  }
  if (entries.size() > 1) return std::to_string(entries.size()) + " entries for one rewrite";
  const HistoryEntry& entry = entries.front();
  if (entry.old_digest != Sha256Hex(old_bytes)) return "the entry names other old bytes";
  if (entry.new_digest != Sha256Hex(new_bytes)) return "the entry names other new bytes";
  std::unique_ptr<HostFiles> host = MakeHostFiles();
  HistoryStore store(*host, Folder());
  std::string kept;
  if (std::optional<std::string> problem = store.OldBytes(entry, &kept)) return *problem;
  // An entry may stand beside the old file, as when a run stops between recording and replacing,
  // but it must be recognisable as never committed.
  if (file_now == old_bytes && !NeverCommitted(entry, Sha256Hex(file_now))) {
    return "an entry beside the old file looks committed";
  }
  return std::nullopt;
}

}  // namespace deadkeys
