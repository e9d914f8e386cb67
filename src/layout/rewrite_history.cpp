#include "layout/rewrite_history.h"

#include <utility>

#include "services/text/sha256.h"

namespace deadkeys {

KeptCopy& KeptCopy::operator=(KeptCopy&& other) noexcept {
  if (this != &other) {
    Withdraw();
    store_ = std::exchange(other.store_, nullptr);
    entry_ = std::move(other.entry_);
    failure_ = std::move(other.failure_);
  }
  return *this;
}

void KeptCopy::Withdraw() {
  if (!store_) return;
  std::exchange(store_, nullptr)->Withdraw(entry_);
}

KeptCopy LayoutHistory::Keep(const LayoutRewrite& rewrite) {
  if (!store_) return KeptCopy("the history has no place: " + no_store_);
  HistoryEntry entry{now_,
                     program_,
                     Sha256Hex(rewrite.old_bytes),
                     Sha256Hex(rewrite.new_bytes),
                     rewrite.entries_before,
                     rewrite.entries_after};
  KeptEntry kept;
  if (std::optional<std::string> failure =
          store_->Keep(rewrite.file, entry, rewrite.old_bytes, &kept)) {
    return KeptCopy(std::move(*failure));
  }
  return KeptCopy(*store_, std::move(kept));
}

}  // namespace deadkeys
