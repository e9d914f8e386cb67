// The history's part in every rewrite of a layout file, whichever program makes it and on
// whichever drive: the old bytes kept in the store (services/files/history_store.h) before the
// rewrite begins, and taken back when it does not commit. Every writer of a layout keeps its
// copy here and writes through the drive after; the drive itself knows nothing of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/files/history_store.h"

namespace deadkeys {

// A copy kept for one rewrite. Withdrawn when it goes before Committed is called: a rewrite
// that fails, is refused or raises an error leaves no entry that looks committed.
class KeptCopy {
 public:
  KeptCopy() = default;
  explicit KeptCopy(std::string failure) : failure_(std::move(failure)) {}
  KeptCopy(HistoryStore& store, KeptEntry entry) : store_(&store), entry_(std::move(entry)) {}
  ~KeptCopy() { Withdraw(); }
  KeptCopy(KeptCopy&& other) noexcept { *this = std::move(other); }
  KeptCopy& operator=(KeptCopy&& other) noexcept;
  KeptCopy(const KeptCopy&) = delete;
  KeptCopy& operator=(const KeptCopy&) = delete;

  // Why nothing was kept; none when the copy is on disk.
  const std::optional<std::string>& failure() const { return failure_; }
  // The rewrite is in place: the entry stands.
  void Committed() { store_ = nullptr; }

 private:
  void Withdraw();

  HistoryStore* store_ = nullptr;
  KeptEntry entry_;
  std::optional<std::string> failure_;
};

// One rewrite of a layout file, as its history records it.
struct LayoutRewrite {
  HistoryFile file;
  std::string_view old_bytes;
  std::string_view new_bytes;
  int entries_before = 0;
  int entries_after = 0;
};

// A program's history: its store, or why it has none.
class LayoutHistory {
 public:
  // store: none when the environment gives the history no place, which no_store then tells.
  LayoutHistory(HistoryStore* store, std::string no_store, std::string program, std::int64_t now)
      : store_(store), no_store_(std::move(no_store)), program_(std::move(program)), now_(now) {}

  // The old bytes and the entry, on disk; its failure says why not.
  KeptCopy Keep(const LayoutRewrite& rewrite);
  HistoryStore* store() const { return store_; }
  const std::string& no_store() const { return no_store_; }

 private:
  HistoryStore* store_;
  std::string no_store_;
  std::string program_;
  std::int64_t now_;
};

}  // namespace deadkeys
