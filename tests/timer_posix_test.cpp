/*
 * Checks how PosixTimer converts ticks and how long its pauses last on the steady clock, including
 * one that a real signal interrupts.
 */
#include "services/posix/timer_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <chrono>

namespace deadkeys {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

extern "C" void IgnoreAlarm(int) {}

TEST(PosixTimerTest, TicksAreTheTimersPeriods) {
  // Multiplying the rounded single tick gives 36 x 54,925,493 = 1,977,317,748, nine short of this,
  // so rounding must come after the multiplication.
  EXPECT_NEAR(PosixTimer::TicksToNanoseconds(36), 1'977'317'757, 1);
  EXPECT_NEAR(PosixTimer::TicksToNanoseconds(1), 54'925'493, 1);
  EXPECT_EQ(PosixTimer::TicksToNanoseconds(0), 0);
}

TEST(PosixTimerTest, NoTicksIsNoPause) {
  PosixTimer timer;
  Clock::time_point start = Clock::now();
  timer.WaitTicks(0);
  timer.WaitTicks(-3);
  EXPECT_LT(Clock::now() - start, milliseconds(20));
}

TEST(PosixTimerTest, ASignalNeitherShortensNorStretchesThePause) {
  struct sigaction alarm_action {
  }, old{};
  alarm_action.sa_handler = IgnoreAlarm;  // no SA_RESTART: the sleep is broken off
  sigaction(SIGALRM, &alarm_action, &old);
  int handled = 0;
  PosixTimer timer(ResizeWatch{-1, [&] { ++handled; }});
  itimerval alarm{};
  // Fires once, 30 ms into a pause of four ticks, about 220 ms, so the sleep is interrupted well
  // before its end.
  alarm.it_value.tv_usec = 30'000;
  setitimer(ITIMER_REAL, &alarm, nullptr);

  Clock::time_point start = Clock::now();
  timer.WaitTicks(4);
  nanoseconds took = Clock::now() - start;
  sigaction(SIGALRM, &old, nullptr);

  EXPECT_EQ(handled, 1) << "a pending resize is looked at when the sleep is broken off";
  EXPECT_GE(took, nanoseconds(PosixTimer::TicksToNanoseconds(4)));
  EXPECT_LT(took, milliseconds(1000));
}

}  // namespace
}  // namespace deadkeys
