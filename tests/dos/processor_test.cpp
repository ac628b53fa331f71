// TINCT.EXE and VESTRA.EXE on each processor the emulated CPU models: an
// 8086, 80186 or 80286 gets the one line that the program needs a 386 and
// exit code 1, from instructions that processor has; a 386 runs the program.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "emulator/runner.h"
#include "sim/machines.h"
#include "tests/support/case_table.h"
#include "tests/support/command_run.h"
#include "tests/support/expected_texts.h"
#include "tests/support/file_bytes.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using emulator::Processor;

struct ProgramCase {
  const char* name;
  const char* file;
  const char* tail;
  const char* line;  // what an older processor gets
};

const ProgramCase Programs[] = {
    {"Tinct", "TINCT.EXE", " RED", "TINCT needs a 386 or later CPU.\r\n"},
    {"Vestra", "VESTRA.EXE", " /?", "VESTRA needs a 386 or later CPU.\r\n"},
};

struct ProgramRun {
  sim::Machine machine{sim::machines::VgaAnalogColour()};
  emulator::Outcome outcome;
};

void RunProgram(ProgramRun& run, const ProgramCase& c, Processor processor) {
  auto exe = file_bytes::Read(std::string(DOS_OUTPUT_DIR) + "/" + c.file);
  ASSERT_TRUE(exe.has_value()) << c.file;
  run.machine.setCommandTail(c.tail);
  run.machine.standardInput().typeKey('x');  // for VESTRA's help, which waits for a key
  emulator::Options options;
  options.processor = processor;
  run.outcome = emulator::Run(run.machine, *exe, options);
}

class OnProcessors : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(OnProcessors, AnOlderProcessorGetsOneLineAndExitCodeOne) {
  for (Processor processor : {Processor::I8086, Processor::I80186, Processor::I80286}) {
    SCOPED_TRACE(emulator::ProcessorName(processor));
    ProgramRun run;
    RunProgram(run, GetParam(), processor);
    // Any instruction the processor lacks would have ended the run as a CPU fault.
    ASSERT_EQ(run.outcome.stop, emulator::Stop::Ended) << run.outcome.detail;
    EXPECT_EQ(run.outcome.exitCode, 1);
    EXPECT_EQ(run.machine.standardOutput().bytes(), GetParam().line);
    // The start-up's 13 instructions up to the test, and the 7 of the line and the end.
    EXPECT_EQ(run.outcome.instructions, 20u);
    // Only DOS was asked, to write the line and to end; interrupts stayed enabled.
    std::vector<uint8_t> functions;
    for (const sim::Event& e : run.machine.record().events()) {
      EXPECT_TRUE(e.kind == sim::Event::Kind::Interrupt || e.kind == sim::Event::Kind::StandardOutput)
          << "event kind " << int(e.kind);
      if (e.kind == sim::Event::Kind::Interrupt && e.vector == 0x21) functions.push_back(e.in.ah);
    }
    EXPECT_EQ(functions, (std::vector<uint8_t>{0x40, 0x4C}));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, OnProcessors, ::testing::ValuesIn(Programs), CaseName<ProgramCase>);

TEST(On386, TinctRedPaintsTheScreen) {
  ProgramRun run;
  RunProgram(run, Programs[0], Processor::I80386);
  ASSERT_EQ(run.outcome.stop, emulator::Stop::Ended) << run.outcome.detail;
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_EQ(run.machine.standardOutput().bytes(), "");
  // A full block in bright red on black from the first cell to the last of
  // row 23; the last row stays clear.
  EXPECT_EQ(run.machine.peek(0xB8000), 219);
  EXPECT_EQ(run.machine.peek(0xB8001), 12);
  EXPECT_EQ(run.machine.peek(0xB8000 + 3678), 219);
  EXPECT_EQ(run.machine.peek(0xB8000 + 3679), 12);
  EXPECT_EQ(run.machine.peekWord(0xB8000 + 3680), 0x0720);
}

TEST(On386, VestraShowsItsHelp) {
  ProgramRun run;
  RunProgram(run, Programs[1], Processor::I80386);
  ASSERT_EQ(run.outcome.stop, emulator::Stop::Ended) << run.outcome.detail;
  EXPECT_EQ(run.outcome.exitCode, 0);
  const std::string& output = run.machine.standardOutput().bytes();
  EXPECT_EQ(output.rfind(expected_texts::VestraBanner + "\r\n", 0), 0u) << output;
  EXPECT_NE(output.find(expected_texts::VestraPageOneAfterTitle[1]), std::string::npos) << output;
}

// dosrun's --cpu, through the command.
TEST(DosrunCpuOption, AnOlderProcessorEndsTinctWithItsLine) {
  command_run::CommandRun run =
      command_run::RunCommand(DOSRUN, {"--cpu", "286", std::string(DOS_OUTPUT_DIR) + "/TINCT.EXE", "RED"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_EQ(run.output, "TINCT needs a 386 or later CPU.\r\n");
  EXPECT_EQ(run.errors, "");
}

TEST(DosrunCpuOption, AnInstructionTheProcessorLacksIsAFault) {
  std::string pattern = ::testing::TempDir() + "cpuXXXXXX";
  std::vector<char> folder(pattern.begin(), pattern.end());
  folder.push_back('\0');
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  std::string program = std::string(folder.data()) + "/P.COM";
  // NOP; PUSHA; MOV AX,4C00h; INT 21h
  const char bytes[] = {'\x90', '\x60', '\xB8', '\x00', '\x4C', '\xCD', '\x21'};
  std::ofstream(program, std::ios::binary).write(bytes, sizeof bytes);
  command_run::CommandRun on8086 = command_run::RunCommand(DOSRUN, {"--cpu", "8086", program});
  EXPECT_EQ(on8086.exitCode, 103);
  EXPECT_EQ(on8086.errors, "dosrun: CPU fault: invalid instruction: PUSHA (60h) at 0800:0101\n");
  command_run::CommandRun on186 = command_run::RunCommand(DOSRUN, {"--cpu", "186", program});
  EXPECT_EQ(on186.exitCode, 0) << on186.errors;
}

TEST(DosrunCpuOption, AnyOtherNameIsAUsageError) {
  for (const char* name : {"486", "80386", "i386", ""}) {
    command_run::CommandRun run =
        command_run::RunCommand(DOSRUN, {"--cpu", name, std::string(DOS_OUTPUT_DIR) + "/TINCT.EXE"});
    EXPECT_EQ(run.exitCode, 100) << name;
    EXPECT_EQ(run.errors.rfind("dosrun: --cpu needs one of 8086, 186, 286, 386\nusage: dosrun ", 0), 0u)
        << run.errors;
  }
  command_run::CommandRun missing = command_run::RunCommand(DOSRUN, {"--cpu"});
  EXPECT_EQ(missing.exitCode, 100);
}

}  // namespace
