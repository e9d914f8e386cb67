#include "services/win32/timer_win32.h"

#include <windows.h>

#include <cstdint>

namespace deadkeys {

namespace {

constexpr std::int64_t kNanosecondsPer100 = 100;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which older headers lack.
constexpr DWORD kHighResolutionTimer = 0x00000002;

std::int64_t NowInNanoseconds() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  return count.QuadPart / frequency * 1'000'000'000 +
         count.QuadPart % frequency * 1'000'000'000 / frequency;
}

}  // namespace

Win32Timer::Win32Timer() {
  // A high-resolution timer keeps the pause to its length; older systems only have the
  // ordinary one, which may end up to one clock interrupt late.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

Win32Timer::~Win32Timer() {
  if (timer_ != nullptr) CloseHandle(timer_);
}

void Win32Timer::WaitTicks(int ticks) {
  if (ticks <= 0) return;
  const std::int64_t deadline = NowInNanoseconds() + TicksToNanoseconds(ticks);
  for (std::int64_t left = deadline - NowInNanoseconds(); left > 0;
       left = deadline - NowInNanoseconds()) {
    LARGE_INTEGER due;
    due.QuadPart = -((left + kNanosecondsPer100 - 1) / kNanosecondsPer100);  // relative, in 100 ns
    if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer_, INFINITE);
    } else {
      Sleep(
          static_cast<DWORD>((left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond));
    }
  }
}

}  // namespace deadkeys
