// The page's clock: a simulated PC ahead of real time sleeps until real time
// reaches it; one behind catches up, its tick count with it, unless the
// program masks interrupts.
#include <gtest/gtest.h>

#include <vector>

#include "sim/machine.h"
#include "sim/machines.h"
#include "web/page_clock.h"

namespace {

constexpr uint64_t ClocksPerSecond = 1193182;

// Real time that passes only when the clock sleeps, or when the test says.
struct FakeTime {
  double now = 1000;
  std::vector<int> sleeps;
  web::PageClock clock{[this] { return now; }, [this](int milliseconds) {
                         sleeps.push_back(milliseconds);
                         now += milliseconds;
                       }};
};

TEST(ThePageClock, SleepsWhileTheMachineIsAheadOfRealTime) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  FakeTime time;
  time.clock.keepPace(machine);  // the start: real time and the machine's taken together
  machine.elapse(ClocksPerSecond / 20);  // 50 ms of simulated work
  time.clock.keepPace(machine);
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_NEAR(time.sleeps[0], 50, 1);
}

TEST(ThePageClock, LetsAMachineALittleAheadRunOn) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  FakeTime time;
  time.clock.keepPace(machine);
  machine.elapse(ClocksPerSecond / 1000);  // 1 ms
  time.clock.keepPace(machine);
  EXPECT_TRUE(time.sleeps.empty());
}

TEST(ThePageClock, MovesAMachineBehindRealTimeUpToItWithItsTicks) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  FakeTime time;
  time.clock.keepPace(machine);
  uint32_t ticks = machine.physReadDword(0x46C);
  time.now += 10'000;  // a hidden tab, ten seconds
  time.clock.keepPace(machine);
  EXPECT_TRUE(time.sleeps.empty());
  EXPECT_EQ(machine.physReadDword(0x46C), ticks + 182);  // 10 s at about 18.2065 ticks a second
}

TEST(ThePageClock, CatchesUpOnlyOnceInterruptsAreEnabledAgain) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  FakeTime time;
  time.clock.keepPace(machine);
  uint32_t ticks = machine.physReadDword(0x46C);
  machine.setInterruptFlag(false);
  time.now += 1'000;
  time.clock.keepPace(machine);
  EXPECT_EQ(machine.physReadDword(0x46C), ticks);
  machine.setInterruptFlag(true);
  time.clock.keepPace(machine);
  EXPECT_EQ(machine.physReadDword(0x46C), ticks + 18);
}

TEST(ThePageClock, PausesAtThePromptAndKeepsTheTicksGoing) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  FakeTime time;
  uint32_t ticks = machine.physReadDword(0x46C);
  for (int i = 0; i < 100; ++i) time.clock.pause(machine);
  EXPECT_EQ(time.sleeps.size(), 100u);
  EXPECT_GE(machine.physReadDword(0x46C), ticks + 17);  // a second of 10 ms pauses
  EXPECT_LE(machine.physReadDword(0x46C), ticks + 18);
}

}  // namespace
