#include "terminal/tick_clock.h"

#include <time.h>

#include "platform/pc.h"

namespace terminal {

namespace {

// Widened, so that the arithmetic in microseconds is done in 64 bits.
constexpr uint64_t ClockRate = ClocksPerSecond;
constexpr uint64_t TickClocks = ClocksPerTick;
constexpr uint64_t TickMicroseconds = TickClocks * 1'000'000 / ClockRate + 1;

}  // namespace

uint32_t TicksAfterMidnight(uint64_t microseconds) {
  uint64_t ticks = microseconds % MicrosecondsPerDay * ClockRate / (TickClocks * 1'000'000);
  // The last fraction of a tick before midnight still shows the day's last count.
  return ticks < TicksPerDay ? static_cast<uint32_t>(ticks) : TicksPerDay - 1;
}

uint64_t TickStartsAt(uint32_t ticks) {
  // The first whole microsecond at which TicksAfterMidnight reaches `ticks`.
  uint64_t scaled = static_cast<uint64_t>(ticks) * TickClocks * 1'000'000;
  return (scaled + ClockRate - 1) / ClockRate;
}

uint64_t SystemTime::microsecondsAfterMidnight() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
  return seconds * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

void SystemTime::sleepFor(uint64_t microseconds) {
  timespec wait{static_cast<time_t>(microseconds / 1'000'000), static_cast<long>(microseconds % 1'000'000 * 1000)};
  // A signal that wakes the sleep early only means one more look at the clock.
  nanosleep(&wait, nullptr);
}

uint32_t TickClock::read() {
  uint64_t now = time_.microsecondsAfterMidnight();
  uint32_t ticks = TicksAfterMidnight(now);
  if (started_ && ticks == last_ && ++readsOfLast_ > ReadsBeforeSleeping) {
    while (ticks == last_) {
      uint64_t due = ticks + 1 < TicksPerDay ? TickStartsAt(ticks + 1) : MicrosecondsPerDay;
      uint64_t wait = due > now ? due - now : 1;
      // Never more than a tick at a time, in case the clock was set back.
      time_.sleepFor(wait < TickMicroseconds ? wait : TickMicroseconds);
      now = time_.microsecondsAfterMidnight();
      ticks = TicksAfterMidnight(now);
    }
  }
  passedMidnight_ = started_ && ticks < last_;
  if (!started_ || ticks != last_) readsOfLast_ = 1;
  started_ = true;
  last_ = ticks;
  return ticks;
}

}  // namespace terminal
