// The BIOS tick count on the real clock: ClocksPerSecond / ClocksPerTick
// (about 18.2065) ticks a second, counted from local midnight, back to 0 at midnight.
#pragma once

#include <cstdint>

namespace terminal {

constexpr uint64_t MicrosecondsPerDay = 86'400'000'000;

// The count the BIOS holds `microseconds` after midnight.
uint32_t TicksAfterMidnight(uint64_t microseconds);
// The moment, in microseconds after midnight, at which the count becomes `ticks`.
uint64_t TickStartsAt(uint32_t ticks);

// Where the clock's time comes from; the real one is SystemTime.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual uint64_t microsecondsAfterMidnight() = 0;
  virtual void sleepFor(uint64_t microseconds) = 0;
};

class SystemTime : public TimeSource {
 public:
  uint64_t microsecondsAfterMidnight() override;  // local time
  void sleepFor(uint64_t microseconds) override;
};

// Answers the program's reads of the tick count. A program that waits for
// the count to change reads it over and over; once it has read the same count
// ReadsBeforeSleeping times, the next read sleeps until the next tick, so
// that a pause costs no processor time. The few free reads let a program
// note the count just after it changed, and read all four bytes of it twice,
// without losing a tick or catching the count half-changed.
class TickClock {
 public:
  static constexpr int ReadsBeforeSleeping = 8;

  explicit TickClock(TimeSource& time) : time_(time) {}

  // The count a read finds now.
  uint32_t read();
  // Whether the count went back to 0 at midnight since the last read.
  bool passedMidnight() const { return passedMidnight_; }

 private:
  TimeSource& time_;
  bool started_ = false;
  uint32_t last_ = 0;
  int readsOfLast_ = 0;
  bool passedMidnight_ = false;
};

}  // namespace terminal
