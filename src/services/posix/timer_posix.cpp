#include "services/posix/timer_posix.h"

#include <errno.h>
#include <time.h>

#include <cmath>
#include <utility>

namespace deadkeys {

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
}  // namespace

PosixTimer::PosixTimer(ResizeWatch resize) : resize_(std::move(resize)) {}

void PosixTimer::WaitTicks(int ticks) {
  if (ticks <= 0) return;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  std::int64_t end = deadline.tv_nsec + TicksToNanoseconds(ticks);
  deadline.tv_sec += static_cast<time_t>(end / kNanosecondsPerSecond);
  deadline.tv_nsec = static_cast<long>(end % kNanosecondsPerSecond);
  // The deadline is absolute, so sleeping on after an interruption ends at the same moment.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    resize_.HandlePending();
  }
}

}  // namespace deadkeys
