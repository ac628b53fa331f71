// Waiting for changes of the BIOS tick count, measured in simulated time.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/machines.h"
#include "tests/support/addresses.h"
#include "tests/support/case_table.h"
#include "tests/support/program_runner.h"
#include "tinct/tick_pause.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using program_runner::RunFlow;
using sim::Event;
using sim::Machine;

constexpr uint64_t Tick = Machine::ClocksPerTick;
// Seeing a change takes at most two reads of the count after it.
constexpr uint64_t ReadSlack = 2 * Machine::TickReadCost;

// The machine just before and just after a pause, and how the program ended.
struct Measured {
  uint64_t clockBefore, clockAfter;
  uint32_t ticksBefore, ticksAfter;
  size_t eventsBefore, eventsAfter;
  hosted::Outcome outcome;
};

// Runs a program whose main flow pauses for `count` ticks, called at `phase`
// clocks into a tick period, with the tick count set to `startTicks` just
// before (0 keeps it).
Measured Pause(Machine& machine, int16_t count, uint64_t phase = 1000, uint32_t startTicks = 0) {
  Measured measured{};
  measured.outcome = RunFlow(machine, [&] {
    if (startTicks != 0) machine.setTicks(startTicks);
    machine.elapse((phase + Tick - machine.clock() % Tick) % Tick);
    measured.clockBefore = machine.clock();
    measured.ticksBefore = machine.ticks();
    measured.eventsBefore = machine.record().events().size();
    PauseTicks(&count);
    measured.clockAfter = machine.clock();
    measured.ticksAfter = machine.ticks();
    measured.eventsAfter = machine.record().events().size();
  });
  return measured;
}

void ExpectNothingRecordedDuringThePause(const Machine& machine, const Measured& measured) {
  const auto& events = machine.record().events();
  for (size_t i = measured.eventsBefore; i < measured.eventsAfter; ++i) {
    EXPECT_NE(events[i].kind, Event::Kind::Interrupt) << "a BIOS or DOS call during the pause";
    EXPECT_NE(events[i].kind, Event::Kind::PortRead) << "a port read during the pause";
    EXPECT_NE(events[i].kind, Event::Kind::LowMemoryWrite) << "a write to the BIOS data area";
  }
}

class PauseOfNoTicks : public ::testing::TestWithParam<int16_t> {};

TEST_P(PauseOfNoTicks, ReturnsAtOnceWithoutReadingTheTickCount) {
  Machine machine(sim::machines::VgaAnalogColour());
  Measured measured = Pause(machine, GetParam());
  ASSERT_TRUE(measured.outcome.ended);
  // Every read of the tick count costs simulated time; none passed.
  EXPECT_EQ(measured.clockAfter, measured.clockBefore);
  EXPECT_EQ(measured.ticksAfter, measured.ticksBefore);
  EXPECT_EQ(measured.eventsAfter, measured.eventsBefore);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Counts, PauseOfNoTicks, ::testing::Values(0, -1, -9, -256, -32768));

struct PhaseCase {
  const char* name;
  uint64_t phase;
  uint32_t ticksPassed;  // changes of the count from just before the call to just after it
};

class PauseOfNineTicks : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PauseOfNineTicks, LastsBetweenEightAndNineTickPeriods) {
  Machine machine(sim::machines::VgaAnalogColour());
  Measured measured = Pause(machine, 9, GetParam().phase);

  uint64_t span = measured.clockAfter - measured.clockBefore;
  EXPECT_GT(span, 8 * Tick);
  EXPECT_LE(span, 9 * Tick + ReadSlack);
  EXPECT_EQ(measured.ticksAfter - measured.ticksBefore, GetParam().ticksPassed);
  ExpectNothingRecordedDuringThePause(machine, measured);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// A call just before a tick: its first read of the count already sees the new
// value, so the count moves once more than the pause waits for.
INSTANTIATE_TEST_SUITE_P(Phases, PauseOfNineTicks,
                         ::testing::Values(PhaseCase{"RightAtATick", 0, 9}, PhaseCase{"JustAfterATick", 1, 9},
                                           PhaseCase{"HalfwayThroughATick", Tick / 2, 9},
                                           PhaseCase{"TwoReadsBeforeATick", Tick - 2 * Machine::TickReadCost, 9},
                                           PhaseCase{"OneClockBeforeATick", Tick - 1, 10}),
                         CaseName<PhaseCase>);

TEST(PauseOfOneTick, ReturnsAtTheNextTick) {
  for (uint64_t at : {uint64_t{0}, Tick / 3, Tick - 200}) {
    Machine machine(sim::machines::VgaAnalogColour());
    Measured measured = Pause(machine, 1, at);
    uint64_t span = measured.clockAfter - measured.clockBefore;
    EXPECT_LE(span, Tick + ReadSlack) << "phase " << at;
    EXPECT_EQ(measured.ticksAfter - measured.ticksBefore, 1u) << "phase " << at;
    // It returns as soon as the change is seen.
    EXPECT_LT(measured.clockAfter % Tick, ReadSlack) << "phase " << at;
  }
}

struct MidnightCase {
  const char* name;
  uint32_t startTicks;
  int16_t pause;
  uint32_t ticksAfter;
};

class PauseAcrossMidnight : public ::testing::TestWithParam<MidnightCase> {};

TEST_P(PauseAcrossMidnight, CountsTheWrapToZeroAsATick) {
  const MidnightCase& c = GetParam();
  Machine machine(sim::machines::VgaAnalogColour());
  ASSERT_EQ(machine.physReadByte(addresses::MidnightFlag), 0);
  Measured measured = Pause(machine, c.pause, Tick / 2, c.startTicks);
  ASSERT_TRUE(measured.outcome.ended);

  EXPECT_EQ(measured.ticksBefore, c.startTicks);
  EXPECT_EQ(machine.physReadDword(addresses::TimerTicks), c.ticksAfter);
  uint64_t span = measured.clockAfter - measured.clockBefore;
  EXPECT_GT(span, (c.pause - 1) * Tick);
  EXPECT_LE(span, c.pause * Tick + ReadSlack);
  // The midnight flag is the BIOS's; the pause leaves it set.
  EXPECT_EQ(machine.physReadByte(addresses::MidnightFlag), 1);
  ExpectNothingRecordedDuringThePause(machine, measured);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Wraps, PauseAcrossMidnight,
                         ::testing::Values(MidnightCase{"OneTickAtTheLastTickOfTheDay", 0x1800AF, 1, 0},
                                           MidnightCase{"TwoTicksEndingAtTheWrap", 0x1800AE, 2, 0},
                                           MidnightCase{"NineTicksAcrossTheWrap", 0x1800AF, 9, 8},
                                           MidnightCase{"NineTicksEndingJustAfterTheWrap", 0x1800A8, 9, 1}),
                         CaseName<MidnightCase>);

TEST(PauseOfTheLargestCount, WaitsAbout1800SecondsOfSimulatedTime) {
  Machine machine(sim::machines::VgaAnalogColour());
  Measured measured = Pause(machine, 32767, 5000);
  ASSERT_TRUE(measured.outcome.ended);
  EXPECT_EQ(measured.ticksAfter - measured.ticksBefore, 32767u);
  uint64_t span = measured.clockAfter - measured.clockBefore;
  EXPECT_GT(span, 32766 * Tick);
  EXPECT_LE(span, 32767 * Tick + ReadSlack);
  // 32,767 ticks of 65,536 clocks at 1,193,182 clocks a second: just under 1800 s.
  EXPECT_GT(span / 1193182, 1798u);
  EXPECT_LT(span / 1193182, 1800u);
  ExpectNothingRecordedDuringThePause(machine, measured);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(PauseWatchesTheLowByteOnly, EndsAWaitWhenOnlyTheLowByteChanges) {
  // From 0001FFh to 000200h the low byte goes from FFh to 00h.
  Machine machine(sim::machines::VgaAnalogColour());
  Measured measured = Pause(machine, 1, Tick / 2, 0x0001FF);
  EXPECT_EQ(machine.physReadDword(addresses::TimerTicks), 0x000200u);
  EXPECT_LE(measured.clockAfter - measured.clockBefore, Tick + ReadSlack);
}

}  // namespace
