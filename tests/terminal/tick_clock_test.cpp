// The BIOS tick count on the real clock, and its reads that sleep.
#include <gtest/gtest.h>

#include "terminal/tick_clock.h"
#include "tests/support/case_table.h"
#include "tests/terminal/fake_time.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using terminal_test::FakeTime;

struct TickCase {
  const char* name;
  uint64_t microseconds;
  uint32_t ticks;
};

class TicksAfterMidnight : public ::testing::TestWithParam<TickCase> {};

TEST_P(TicksAfterMidnight, CountEighteenPointTwoAsecond) {
  EXPECT_EQ(terminal::TicksAfterMidnight(GetParam().microseconds), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Table, TicksAfterMidnight,
                         ::testing::Values(TickCase{"Midnight", 0, 0}, TickCase{"JustBeforeTheFirstTick", 54'925, 0}, TickCase{"TheFirstTick", 54'926, 1},
                                           TickCase{"OneSecond", 1'000'000, 18}, TickCase{"TenSeconds", 10'000'000, 182},
                                           TickCase{"OneHour", 3'600'000'000, 65543},
                                           TickCase{"Noon", 43'200'000'000, 786521},
                                           TickCase{"JustBeforeMidnight", 86'399'990'000, 1573039},
                                           TickCase{"MidnightAgain", 86'400'000'000, 0}),
                         CaseName<TickCase>);

TEST(TickStartsAt, IsTheFirstMicrosecondOfTheTick) {
  EXPECT_EQ(terminal::TickStartsAt(0), 0u);
  EXPECT_EQ(terminal::TickStartsAt(1), 54'926u);
  EXPECT_EQ(terminal::TickStartsAt(18), 988'658u);
  EXPECT_EQ(terminal::TickStartsAt(65543), 3'599'975'568u);
}

TEST(TickClock, ReadsFreelyAFewTimesThenSleepsUntilTheNextTick) {
  FakeTime time(1'000'000);  // tick 18, which began at 988,658 us
  terminal::TickClock clock(time);
  for (int read = 1; read <= terminal::TickClock::ReadsBeforeSleeping; ++read) {
    EXPECT_EQ(clock.read(), 18u) << "read " << read;
  }
  EXPECT_TRUE(time.sleeps.empty());
  EXPECT_EQ(clock.read(), 19u);
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_EQ(time.sleeps[0], 1'043'583u - 1'000'000u);  // tick 19 begins at 1,043,583 us
}

TEST(TickClock, APauseOfNineTicksSleepsNineTimesAndTakesNineTicks) {
  // The way the tick pause reads: note the count, then read until it differs.
  FakeTime time(1'000'000);
  terminal::TickClock clock(time);
  for (int tick = 0; tick < 9; ++tick) {
    uint32_t noted = clock.read();
    while (clock.read() == noted) {
    }
  }
  EXPECT_EQ(time.sleeps.size(), 9u);
  EXPECT_EQ(terminal::TicksAfterMidnight(time.now), 27u);
}

TEST(TickClock, GoesBackToZeroAtMidnightAndSaysSo) {
  FakeTime time(86'399'950'000);  // the day's last tick
  terminal::TickClock clock(time);
  uint32_t last = clock.read();
  EXPECT_EQ(last, 1573039u);
  EXPECT_FALSE(clock.passedMidnight());
  uint32_t next = last;
  while (next == last) next = clock.read();
  EXPECT_EQ(next, 0u);
  EXPECT_TRUE(clock.passedMidnight());
  EXPECT_EQ(time.now % terminal::MicrosecondsPerDay, 0u);
}

}  // namespace
