// The same cases through both builds: the DOS executable on the emulated CPU,
// and the program code compiled natively, each on its own fresh machine of the
// same configuration. They must agree on everything the machine saw.
#include <gtest/gtest.h>

#include "emulator/runner.h"
#include "platform/sim/hosted.h"
#include "sim/machines.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/case_table.h"
#include "tests/tinct/dead_status_bit.h"

namespace dostest {
namespace {

using case_table::CaseName;
using case_table::PrintTo;

using namespace sim::machines;

sim::MachineConfig Vga() { return VgaAnalogColour(); }
sim::MachineConfig Cga() { return ColourGraphicsAdapter(); }
sim::MachineConfig Ega() { return EgaColour(); }
sim::MachineConfig EgaMono() { return EgaMonochrome(); }
sim::MachineConfig Mda() { return MonochromeDisplayAdapter(); }
sim::MachineConfig Hercules() { return HerculesCard(); }
sim::MachineConfig Mcga() { return McgaAnalogColour(); }
sim::MachineConfig VgaMono() { return VgaAnalogMonochrome(); }
sim::MachineConfig CgaWithCombination() { return ColourGraphicsAdapterWithDisplayCombination(); }

void OneKey(sim::Machine& m) { m.standardInput().typeKey('x'); }
void FunctionKeyOne(sim::Machine& m) { m.standardInput().typeExtendedKey(0x3B); }
void RedirectedKey(sim::Machine& m) { m.standardInput().redirect("k"); }
void RedirectedOutput(sim::Machine& m) { m.standardOutput().redirect(); }
void ClosedOutput(sim::Machine& m) { m.standardOutput().closeHandle(); }
void FullDisk(sim::Machine& m) {
  m.standardOutput().redirect();
  m.standardOutput().limitTo(20);
}
void ResizeRefused(sim::Machine& m) { m.refuseResize(); }

const Case Cases[] = {
    {"VestraEmptyTail", Program::Vestra, Vga, ""},
    {"VestraAddsComOne", Program::Vestra, Vga, " /1"},
    {"VestraAddsThreeAndFour", Program::Vestra, Vga, " /3 /4"},
    {"VestraSwitchesInTableOrder", Program::Vestra, Vga, " /4 /3"},
    {"VestraLowerCaseRemove", Program::Vestra, Vga, " /r2"},
    {"VestraAllFourRunTogether", Program::Vestra, Vga, " /1/2/3/4"},
    {"VestraAddThenRemoveComOne", Program::Vestra, Vga, " /1 /R1"},
    {"VestraRepeatedSwitchOnce", Program::Vestra, Vga, " /2 /2"},
    {"VestraTenIsOneAndZero", Program::Vestra, Vga, " /10"},
    {"VestraRemoveTwelveIsRemoveOne", Program::Vestra, Vga, " /R12"},
    {"VestraUnknownSwitch", Program::Vestra, Vga, " /5"},
    {"VestraBareQuestionMark", Program::Vestra, Vga, " ?", OneKey},
    {"VestraHelpWithOneKey", Program::Vestra, Vga, " /?", OneKey},
    {"VestraHelpWithExtendedKey", Program::Vestra, Vga, " /?", FunctionKeyOne},
    {"VestraHelpWithRedirectedKey", Program::Vestra, Vga, " /?", RedirectedKey},
    {"VestraHelpOnCga", Program::Vestra, Cga, " /?", OneKey},
    {"VestraHelpOnMda", Program::Vestra, Mda, " /?", OneKey},
    {"VestraOnHercules", Program::Vestra, Hercules, " /3 /R2"},
    {"VestraRedirectedOutput", Program::Vestra, Vga, " /1 /2", RedirectedOutput},
    {"VestraClosedOutput", Program::Vestra, Vga, " /1", ClosedOutput},
    {"VestraFullDisk", Program::Vestra, Vga, " /1 /2 /3", FullDisk},
    {"VestraResizeRefused", Program::Vestra, Vga, " /4", ResizeRefused},

    {"TinctHelpOnVga", Program::Tinct, Vga, " ?"},
    {"TinctHelpOnCga", Program::Tinct, Cga, " /?"},
    {"TinctEmptyTail", Program::Tinct, Vga, ""},
    {"TinctUnknownColour", Program::Tinct, Vga, " PURPLE"},
    {"TinctUnknownColourOnMda", Program::Tinct, Mda, " orange 3"},
    {"TinctRedOnVga", Program::Tinct, Vga, " RED"},
    {"TinctRedFiveOnVga", Program::Tinct, Vga, " RED 5"},
    {"TinctBlueTwoAndAHalf", Program::Tinct, Vga, " BLUE 2.5"},
    {"TinctLowerCaseShortGreen", Program::Tinct, Vga, " g"},
    {"TinctWhiteZeroBeeps", Program::Tinct, Vga, " white 0"},
    {"TinctYellowNegativeCount", Program::Tinct, Vga, " Y -1"},
    {"TinctExponentCount", Program::Tinct, Vga, " R 1E1"},
    // Counts whose value takes the power-of-ten products and their rounding.
    {"TinctCountScaledDown", Program::Tinct, Vga, " R 25E-1"},
    {"TinctCountOfManyDigits", Program::Tinct, Vga, " R 3.00000000000000000000001"},
    {"TinctCountJustBelowAHalf", Program::Tinct, Vga, " R 2.4999999999999999"},
    {"TinctCountAfterNineteenDigits", Program::Tinct, Vga, " R 0.000000000000000000300E19"},
    {"TinctCountFromATinyValue", Program::Tinct, Vga, " R 7E-320"},
    {"TinctCountPastTheDoubleRange", Program::Tinct, Vga, " R 9E307 "},
    {"TinctCountExponentOutOfRange", Program::Tinct, Vga, " R 2E-400"},
    {"TinctRedOnCga", Program::Tinct, Cga, " RED 2"},
    {"TinctRedOnCgaWithCombination", Program::Tinct, CgaWithCombination, " RED"},
    {"TinctRedOnEga", Program::Tinct, Ega, " RED 1"},
    {"TinctRedOnEgaMonochrome", Program::Tinct, EgaMono, " RED"},
    {"TinctRedOnMda", Program::Tinct, Mda, " RED"},
    {"TinctWhiteOnHercules", Program::Tinct, Hercules, " WHITE 1"},
    {"TinctGreenOnMcga", Program::Tinct, Mcga, " GREEN"},
    {"TinctYellowOnVgaMonochrome", Program::Tinct, VgaMono, " YELLOW"},
    {"TinctRedRedirectedOutput", Program::Tinct, Vga, " RED 1", RedirectedOutput},
    {"TinctErrorToClosedOutput", Program::Tinct, Vga, " BLACK", ClosedOutput},
};

class TwoBuilds : public ::testing::TestWithParam<Case> {};

TEST_P(TwoBuilds, AgreeOnEverythingTheMachineSaw) {
  const Case& c = GetParam();
  std::vector<uint8_t> exe = Executable(c.program);
  ASSERT_FALSE(exe.empty());

  sim::Machine emulated(c.machine());
  emulated.setCommandTail(c.tail);
  if (c.prepare) c.prepare(emulated);
  emulator::Outcome outcome = emulator::Run(emulated, exe, On8086());
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  ASSERT_TRUE(emulated.resizeRequest().has_value());

  sim::Machine native(c.machine());
  native.setCommandTail(c.tail);
  if (c.prepare) c.prepare(native);
  hosted::Outcome nativeOutcome =
      hosted::RunProgram(native, NativeEntry(c.program), emulated.resizeRequest()->paragraphs);
  ASSERT_TRUE(nativeOutcome.ended);

  EXPECT_EQ(emulated.exitCode(), std::optional<uint8_t>(0));
  ExpectSameRun(emulated, native);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoBuilds, ::testing::ValuesIn(Cases), CaseName<Case>);

// TINCT G on a colour graphics adapter whose status bit never changes: both
// builds give up one wait only, and agree on every read and write.
class TwoBuildsOnADeadStatusBit : public ::testing::TestWithParam<tinct_tests::DeadStatusBitCase> {};

TEST_P(TwoBuildsOnADeadStatusBit, PaintEveryCellAfterOneWaitThatGivesUp) {
  const tinct_tests::DeadStatusBitCase& c = GetParam();
  std::vector<uint8_t> exe = Executable(Program::Tinct);
  ASSERT_FALSE(exe.empty());

  sim::Machine emulated(c.machine());
  emulated.setCommandTail(" G");
  emulator::Outcome outcome = emulator::Run(emulated, exe, On8086());
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  ASSERT_TRUE(emulated.resizeRequest().has_value());
  tinct_tests::ExpectGreenPaintOnADeadStatusBit(emulated, c);

  sim::Machine native(c.machine());
  native.setCommandTail(" G");
  hosted::Outcome nativeOutcome =
      hosted::RunProgram(native, NativeEntry(Program::Tinct), emulated.resizeRequest()->paragraphs);
  ASSERT_TRUE(nativeOutcome.ended);
  tinct_tests::ExpectGreenPaintOnADeadStatusBit(native, c);

  ExpectSameRun(emulated, native);
}

INSTANTIATE_TEST_SUITE_P(Faults, TwoBuildsOnADeadStatusBit, ::testing::ValuesIn(tinct_tests::DeadStatusBitCases),
                         CaseName<tinct_tests::DeadStatusBitCase>);

}  // namespace
}  // namespace dostest
