// How the waits of the host (for a key, for the timer) notice that the window was resized, so
// that the display is redrawn at once and the wait goes on.
#pragma once

#include <cstdint>
#include <functional>

namespace deadkeys {

struct ResizeWatch {
  using WakeHandle = std::intptr_t;
  static constexpr WakeHandle kNothingToWatch = -1;

  // What the host's waits watch beside their input: it wakes them when a resize is pending.
  // Each host says what it holds.
  WakeHandle wake = kNothingToWatch;
  // Redraws if a resize is pending and clears it (and what wakes the waits); cheap when none is.
  std::function<void()> handle_pending;

  void HandlePending() const {
    if (handle_pending) handle_pending();
  }
};

}  // namespace deadkeys
