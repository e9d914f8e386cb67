/*
 * Puts a layout file's kept rewrites into words and picks the one to undo. Both rest on StateOf,
 * which compares digests: the entry's own, the old digest of the entry after it, and the file's
 * digest now. The entries come in oldest first, and both the list and the search for an undo walk
 * them from the end. No file is read here: the caller supplies the entries and the digest.
 */
#include "kbdtable/history_report.h"

#include <chrono>
#include <cstdio>

#include "layout/rewrite_report.h"

namespace deadkeys {

namespace {

constexpr std::size_t kProgramWidth = 14;  // "kbdtable apply"

std::string StateWords(EntryState state) {
  switch (state) {
    case EntryState::kHeld:
      return "the file holds what it wrote";
    case EntryState::kReplaced:
      return "the file no longer holds what it wrote";
    case EntryState::kNeverCommitted:
      return "never written: its run ended before the rewrite";
  }
  return "";
}

}  // namespace

std::string HistoryTime(std::int64_t seconds) {
  using namespace std::chrono;
  sys_seconds time{seconds * 1s};
  // floor rounds toward the past, so a time before 1970 keeps its right day: -1 second falls on
  // 1969-12-31 and leaves 23:59:59 for the clock.
  year_month_day day{floor<days>(time)};
  hh_mm_ss clock{time - floor<days>(time)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::string RewriteNamed(const HistoryEntry& entry) {
  return "the rewrite by " + entry.program + " on " + HistoryTime(entry.time);
}

EntryState StateOf(const std::vector<HistoryEntry>& entries, std::size_t index,
                   const std::string& digest_now) {
  const HistoryEntry& entry = entries[index];
  // What followed it: the next rewrite found the bytes it replaced, or the file is as it is.
  const std::string& after =
      index + 1 < entries.size() ? entries[index + 1].old_digest : digest_now;
  // Asked before the digests are compared, so that a rewrite that did not happen is not listed as
  // replaced. When A to B and B to C both took effect and the file is at C, the first is kReplaced
  // and the second kHeld.
  if (NeverCommitted(entry, after)) return EntryState::kNeverCommitted;
  return digest_now == entry.new_digest ? EntryState::kHeld : EntryState::kReplaced;
}

std::string ListHistory(const std::string& path, const std::string& store,
                        const std::vector<HistoryEntry>& entries, const std::string& digest_now) {
  if (entries.empty()) return path + ": no rewrite of it is kept in the history (" + store + ")\n";
  std::string text = path + ": " + std::to_string(entries.size()) +
                     (entries.size() == 1 ? " rewrite" : " rewrites") + " kept in the history (" +
                     store + "), newest first:\n";
  // The index is unsigned, so it is tested before it is decremented: with 2 entries the body sees
  // 1, then 0, and the loop ends.
  for (std::size_t i = entries.size(); i-- > 0;) {
    const HistoryEntry& entry = entries[i];
    std::string program = entry.program;
    if (program.size() < kProgramWidth) program.append(kProgramWidth - program.size(), ' ');
    text += "  " + HistoryTime(entry.time) + "  " + program + "  " +
            RewriteCounts(entry.entries_before, entry.entries_after, "") + "; " +
            StateWords(StateOf(entries, i, digest_now)) + "\n";
  }
  return text;
}

std::optional<std::size_t> EntryToUndo(const std::vector<HistoryEntry>& entries,
                                       const std::string& digest_now) {
  for (std::size_t i = entries.size(); i-- > 0;) {
    if (StateOf(entries, i, digest_now) != EntryState::kNeverCommitted) return i;
  }
  return std::nullopt;
}

}  // namespace deadkeys
