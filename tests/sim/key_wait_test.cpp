// A program that polls for a key (INT 21h AH=06h DL=FFh) when no key can
// ever come, and does nothing else in between, waits for nobody: after 300
// such polls the machine says so. Anything else the program does in between,
// and any source that may still answer, keeps it waiting.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "sim/machine.h"
#include "sim/machines.h"

namespace {

using sim::Machine;

constexpr int Patience = 300;

// One poll; true when it found a key.
bool Poll(Machine& machine) {
  Registers r{};
  r.ah = 0x06;
  r.dl = 0xFF;
  machine.interrupt(0x21, r);
  return !r.zero();
}

// Polls `count` times with `between` after each; the polls that found a key.
int PollWith(Machine& machine, int count, const std::function<void(Machine&)>& between) {
  int keys = 0;
  for (int i = 0; i < count; ++i) {
    keys += Poll(machine);
    between(machine);
  }
  return keys;
}

void Nothing(Machine&) {}

TEST(AKeyWaitNobodyCanAnswer, EndsAfter300PollsWithNothingInBetween) {
  Machine machine(sim::machines::VgaAnalogColour());
  EXPECT_EQ(PollWith(machine, Patience, Nothing), 0);
  try {
    Poll(machine);
    FAIL() << "the 301st poll found nothing and went on";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "the program waits for a key that nobody types");
  }
}

TEST(AKeyWaitNobodyCanAnswer, CountsFromTheLastKeyTyped) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.standardInput().typeText("ab");
  EXPECT_EQ(PollWith(machine, 2 + Patience, Nothing), 2);
  EXPECT_THROW(Poll(machine), std::runtime_error);
}

TEST(AKeyWaitNobodyCanAnswer, EndsOnRedirectedInputAtItsEndToo) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.standardInput().redirect("x");
  // The byte, then the end-of-file byte 1Ah at each poll.
  EXPECT_EQ(PollWith(machine, 1 + Patience, Nothing), 1 + Patience);
  EXPECT_THROW(Poll(machine), std::runtime_error);
}

// What a program may do between its polls: each of these keeps it waiting.
struct BetweenCase {
  const char* name;
  std::function<void(Machine&)> between;
};

void PrintTo(const BetweenCase& c, std::ostream* os) { *os << c.name; }

class AKeyWaitWithSomethingInBetween : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(AKeyWaitWithSomethingInBetween, GoesOn) {
  Machine machine(sim::machines::VgaAnalogColour());
  EXPECT_NO_THROW(PollWith(machine, 10 * Patience, GetParam().between));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AKeyWaitWithSomethingInBetween,
    ::testing::Values(BetweenCase{"ATickRead", [](Machine& m) { m.programReadByte(0x0040, 0x006C); }},
                      BetweenCase{"ATickReadOfTheCpu", [](Machine& m) { m.beforeProgramRead(0x46E); }},
                      BetweenCase{"APortRead", [](Machine& m) { m.inPort(0x3DA); }},
                      BetweenCase{"AVideoWrite", [](Machine& m) { m.programWriteByte(0xB800, 0, 'x'); }},
                      BetweenCase{"AVideoWriteOfTheCpu", [](Machine& m) { m.afterProgramWrite(0xB8001, 0x1E); }},
                      BetweenCase{"ALowMemoryWrite", [](Machine& m) { m.programWriteByte(0x0040, 0x00F0, 1); }},
                      BetweenCase{"AnotherInterrupt",
                                  [](Machine& m) {
                                    Registers r{};
                                    r.ah = 0x0F;
                                    m.interrupt(0x10, r);
                                  }}),
    [](const ::testing::TestParamInfo<BetweenCase>& info) { return std::string(info.param.name); });

TEST(AKeyWait, ThatOnlyReadsOrdinaryMemoryInBetweenIsStillAWaitForNobody) {
  Machine machine(sim::machines::VgaAnalogColour());
  EXPECT_THROW(PollWith(machine, Patience + 1, [](Machine& m) { m.programReadByte(0x0800, 0x0200); }),
               std::runtime_error);
}

TEST(AKeyWait, ForHeldKeysGoesOnUntilTheyCome) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.standardInput().typeKey('k');
  machine.standardInput().holdKeysFor(10 * Patience);
  EXPECT_EQ(PollWith(machine, 10 * Patience, Nothing), 0);
  EXPECT_TRUE(Poll(machine));
}

TEST(AKeyWait, OnAConnectedSourceGoesOnWhileItHasNothing) {
  Machine machine(sim::machines::VgaAnalogColour());
  int asked = 0;
  machine.standardInput().connect([&] { return ++asked < 100 * Patience ? sim::StandardInput::NothingWaiting : 'q'; });
  EXPECT_EQ(PollWith(machine, 100 * Patience, Nothing), 1);
  EXPECT_EQ(asked, 100 * Patience);
}

}  // namespace
