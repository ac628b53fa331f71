// TINCT.EXE and VESTRA.EXE on each processor the emulated CPU models: the
// 8086, 80186, 80286 and 386 run them alike, and dosrun's --cpu.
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
};

const ProgramCase Programs[] = {
    {"TinctRed", "TINCT.EXE", " RED"},
    {"TinctHelp", "TINCT.EXE", " /?"},
    {"VestraAddsThree", "VESTRA.EXE", " /3"},
    {"VestraHelp", "VESTRA.EXE", " /?"},
};

const Processor AllProcessors[] = {Processor::I8086, Processor::I80186, Processor::I80286, Processor::I80386};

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

// The programs are 8086 code: every processor from the 8086 up runs them to
// their end, and none can tell the processors apart.
TEST_P(OnProcessors, EveryProcessorRunsItAlike) {
  ProgramRun on8086;
  RunProgram(on8086, GetParam(), Processor::I8086);
  // Any instruction the 8086 lacks would have ended the run as a CPU fault.
  ASSERT_EQ(on8086.outcome.stop, emulator::Stop::Ended) << on8086.outcome.detail;
  EXPECT_EQ(on8086.outcome.exitCode, 0);
  for (Processor processor : AllProcessors) {
    SCOPED_TRACE(emulator::ProcessorName(processor));
    ProgramRun run;
    RunProgram(run, GetParam(), processor);
    ASSERT_EQ(run.outcome.stop, emulator::Stop::Ended) << run.outcome.detail;
    EXPECT_EQ(run.outcome.exitCode, 0);
    EXPECT_EQ(run.outcome.instructions, on8086.outcome.instructions);
    EXPECT_EQ(run.machine.standardOutput().bytes(), on8086.machine.standardOutput().bytes());
    int differences = 0;
    for (uint32_t a : {0x400u, 0xB8000u}) {
      for (uint32_t i = 0; i < 4000 && differences < 8; ++i) {
        if (run.machine.physReadByte(a + i) != on8086.machine.physReadByte(a + i)) {
          ++differences;
          ADD_FAILURE() << "memory differs at " << std::hex << a + i;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, OnProcessors, ::testing::ValuesIn(Programs), CaseName<ProgramCase>);

TEST(On8086, TinctRedPaintsTheScreen) {
  ProgramRun run;
  RunProgram(run, Programs[0], Processor::I8086);
  ASSERT_EQ(run.outcome.stop, emulator::Stop::Ended) << run.outcome.detail;
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_EQ(run.machine.standardOutput().bytes(), "");
  // A full block in bright red on black from the first cell to the last of
  // row 23; the last row stays clear.
  EXPECT_EQ(run.machine.physReadByte(0xB8000), 219);
  EXPECT_EQ(run.machine.physReadByte(0xB8001), 12);
  EXPECT_EQ(run.machine.physReadByte(0xB8000 + 3678), 219);
  EXPECT_EQ(run.machine.physReadByte(0xB8000 + 3679), 12);
  EXPECT_EQ(run.machine.physReadWord(0xB8000 + 3680), 0x0720);
}

TEST(On8086, VestraShowsItsHelp) {
  ProgramRun run;
  RunProgram(run, Programs[3], Processor::I8086);
  ASSERT_EQ(run.outcome.stop, emulator::Stop::Ended) << run.outcome.detail;
  EXPECT_EQ(run.outcome.exitCode, 0);
  const std::string& output = run.machine.standardOutput().bytes();
  EXPECT_EQ(output.rfind(expected_texts::VestraBanner + "\r\n", 0), 0u) << output;
  EXPECT_NE(output.find(expected_texts::VestraPageOneAfterTitle[1]), std::string::npos) << output;
}

TEST(On8086, VestraAddsComThree) {
  ProgramRun run;
  RunProgram(run, Programs[2], Processor::I8086);
  ASSERT_EQ(run.outcome.stop, emulator::Stop::Ended) << run.outcome.detail;
  EXPECT_EQ(run.outcome.exitCode, 0);
  EXPECT_EQ(run.machine.physReadWord(0x404), 0x03E8);
  EXPECT_EQ(run.machine.standardOutput().bytes(), expected_texts::VestraBanner + "\r\nCOM3 added\r\n\r\n");
}

// dosrun's --cpu, through the command.
TEST(DosrunCpuOption, An8086RunsTinct) {
  command_run::CommandRun run =
      command_run::RunCommand(DOSRUN, {"--cpu", "8086", std::string(DOS_OUTPUT_DIR) + "/TINCT.EXE", "RED"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output, "");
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
