// What the console needs of the host's clock: the 18.2 Hz system tick, waited for by sleeping.
#pragma once

#include <cmath>
#include <cstdint>

namespace deadkeys {

class Timer {
 public:
  // The tick rate of the PC timer: 1193180 Hz / 65536.
  static constexpr double kTicksPerSecond = 18.20648193359375;
  static constexpr double kSecondsPerTick = 1.0 / kTicksPerSecond;

  // The length of that many tick periods, in nanoseconds: what every host's pause sleeps.
  static std::int64_t TicksToNanoseconds(int ticks) {
    return std::llround(ticks * (1e9 * kSecondsPerTick));
  }

  virtual ~Timer() = default;
  // Returns after the given number of tick changes; reads no key meanwhile.
  virtual void WaitTicks(int ticks) = 0;
};

}  // namespace deadkeys
