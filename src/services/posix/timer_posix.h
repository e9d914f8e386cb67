// The timer of the host: sleeps whole tick periods against the monotonic clock, so that a
// signal neither cuts a pause short nor stretches it.
#pragma once

#include <cstdint>

#include "services/host/resize_watch.h"
#include "services/host/timer.h"

namespace deadkeys {

class PosixTimer : public Timer {
 public:
  explicit PosixTimer(ResizeWatch resize = {});
  void WaitTicks(int ticks) override;

 private:
  ResizeWatch resize_;
};

}  // namespace deadkeys
