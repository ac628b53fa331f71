// A clock for the tests of the tick count: it moves only when slept on, and
// remembers each sleep and how often it was read.
#pragma once

#include <cstdint>
#include <vector>

#include "terminal/tick_clock.h"

namespace terminal_test {

class FakeTime : public terminal::TimeSource {
 public:
  explicit FakeTime(uint64_t start) : now(start) {}
  uint64_t microsecondsAfterMidnight() override {
    ++looks;
    return now;
  }
  void sleepFor(uint64_t microseconds) override {
    sleeps.push_back(microseconds);
    now += microseconds;
  }
  uint64_t now;
  std::vector<uint64_t> sleeps;
  int looks = 0;  // how often the time was asked for
};

}  // namespace terminal_test
