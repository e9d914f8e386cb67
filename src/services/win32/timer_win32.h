// The timer of the Windows host: a waitable timer set again and again towards one deadline on
// the performance counter, so the pause neither ends early nor drifts when a wait comes back
// before its time.
#pragma once

#include "services/host/timer.h"

namespace deadkeys {

class Win32Timer : public Timer {
 public:
  Win32Timer();
  ~Win32Timer() override;
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

  void WaitTicks(int ticks) override;

 private:
  void* timer_;  // the waitable timer's HANDLE; null when none could be made (Sleep serves)
};

}  // namespace deadkeys
