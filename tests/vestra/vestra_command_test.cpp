// The native `vestra` command: the command tail it builds from its arguments,
// and the built executable run as a subprocess with standard input from
// /dev/null, its standard output compared byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/dos_services.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "tests/support/case_table.h"
#include "tests/support/command_run.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_runner.h"
#include "tests/vestra/program_run.h"

using program_runner::Lines;
using program_runner::SplitLines;

namespace {

using case_table::CaseName;
using case_table::PrintTo;

const std::string& Banner = expected_texts::VestraBanner;

// --- CommandTailFromArguments ---------------------------------------------------------

struct TailCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string tail;
};

class TailFromArguments : public testing::TestWithParam<TailCase> {};

TEST_P(TailFromArguments, JoinsWithSingleBlanksAfterALeadingBlankAndCutsTo126Bytes) {
  const TailCase& c = GetParam();
  EXPECT_EQ(sim::CommandTailFromArguments(c.arguments), c.tail);
}

const TailCase kTails[] = {
    {"NoArguments", {}, ""},
    {"OneSwitch", {"/1"}, " /1"},
    {"TwoSwitches", {"/3", "/4"}, " /3 /4"},
    {"HelpSwitch", {"/?"}, " /?"},
    {"ArgumentWithInnerBlanksStaysWhole", {"a  b"}, " a  b"},
    {"ExactlyFull", {std::string(125, 'x')}, " " + std::string(125, 'x')},
    {"OneByteTooMany", {std::string(126, 'x')}, " " + std::string(125, 'x')},
    {"LongArgumentIsCut", {std::string(300, 'y')}, " " + std::string(125, 'y')},
    {"CutInTheMiddleOfTheSecondArgument", {std::string(100, 'a'), std::string(40, 'b')},
     " " + std::string(100, 'a') + " " + std::string(24, 'b')},
    {"CutRightAfterABlank", {std::string(124, 'a'), "bc"}, " " + std::string(124, 'a') + " "},
};

INSTANTIATE_TEST_SUITE_P(Arguments, TailFromArguments, testing::ValuesIn(kTails), CaseName<TailCase>);

// --- The executable --------------------------------------------------------------------

using command_run::CommandRun;

CommandRun RunVestraCommand(const std::vector<std::string>& arguments) {
  return command_run::RunCommand(VESTRA_COMMAND, arguments);
}

struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> lines;
};

class VestraCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(VestraCommand, WritesExactlyTheLinesAndExitsWithZero) {
  const CommandCase& c = GetParam();
  CommandRun run = RunVestraCommand(c.arguments);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, Lines(c.lines));
  EXPECT_EQ(run.errors, "");
}

const CommandCase kCommands[] = {
    {"NoArguments", {}, {Banner, ""}},
    {"AddCom1", {"/1"}, {Banner, "COM1 added", ""}},
    {"TheHelpsExampleInReverse", {"/4", "/3"}, {Banner, "COM3 added", "COM4 added", ""}},
    {"SwitchesInOneArgument", {"/r1/2"}, {Banner, "COM2 added", "COM1 removed", ""}},
    {"RemoveInLowerCase", {"/r2"}, {Banner, "COM2 removed", ""}},
    {"NoSwitch", {"hello", "/5"}, {Banner, ""}},
};

INSTANTIATE_TEST_SUITE_P(Tails, VestraCommand, testing::ValuesIn(kCommands), CaseName<CommandCase>);

TEST(VestraCommandHelp, ShowsBothPagesEndsOnTheEndOfInputAndExitsWithZero) {
  CommandRun run = RunVestraCommand({"/?"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  std::vector<std::string> lines = SplitLines(run.output);
  ASSERT_EQ(lines.size(), 32u);
  ASSERT_EQ(run.output.substr(run.output.size() - 2), "\r\n");
  EXPECT_EQ(lines[0], Banner);
  const std::vector<std::string>& fixed = expected_texts::VestraPageOneAfterTitle;
  for (size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(lines[2 + i], fixed[i]) << "page 1, line " << i + 2;
  for (size_t n : {5, 9, 13, 15}) EXPECT_EQ(lines[11 + n], "") << "page 2, line " << n;

  // The same program on a simulated PC with the same tail says the same.
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  machine.standardInput().redirect("");
  vestra_tests::RunVestra(machine, " /?");
  EXPECT_EQ(run.output, machine.standardOutput().bytes());
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

}  // namespace
