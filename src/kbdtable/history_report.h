// What history and undo tell of a layout file's rewrites: the list, newest first, with what
// each left in the file, and the rewrite an undo puts back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/files/history_store.h"

namespace deadkeys {

// "2026-12-22 12:00:05 UTC".
std::string HistoryTime(std::int64_t seconds);

// "the rewrite by deadkeys on 2026-12-22 12:00:05 UTC".
std::string RewriteNamed(const HistoryEntry& entry);

// What an entry (entries oldest first) left, seen from the file whose SHA-256 is now
// digest_now (empty when there is no file).
enum class EntryState {
  kHeld,            // the file holds what it wrote
  kReplaced,        // the file no longer does
  kNeverCommitted,  // it never took effect: its run ended before the rewrite
};
EntryState StateOf(const std::vector<HistoryEntry>& entries, std::size_t index,
                   const std::string& digest_now);

// The history's report: a heading that names the file and the store, then one line for each
// entry, newest first.
std::string ListHistory(const std::string& path, const std::string& store,
                        const std::vector<HistoryEntry>& entries, const std::string& digest_now);

// The rewrite an undo takes back: the newest that took effect; none when there is none.
std::optional<std::size_t> EntryToUndo(const std::vector<HistoryEntry>& entries,
                                       const std::string& digest_now);

}  // namespace deadkeys
