// How the waits of the host (for a key, for the timer) notice that the window was resized, so
// that the display is redrawn at once and the wait goes on.
#pragma once

#include <functional>

namespace deadkeys {

struct ResizeWatch {
  // Becomes readable when a resize is pending; -1 when there is nothing to watch.
  int wake_fd = -1;
  // Redraws if a resize is pending and clears it (drains wake_fd); cheap when none is.
  std::function<void()> handle_pending;

  void HandlePending() const {
    if (handle_pending) handle_pending();
  }
};

}  // namespace deadkeys
