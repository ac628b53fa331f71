// Random COM programs from fixed seeds, run as dosrun runs them: in a child
// process, with a small budget and a time limit. Random bytes rewrite
// themselves, jump into data and hit instructions the CPU library cannot
// take; every run must still end in a report of how it stopped, within its
// time, and never in a failure of the emulation itself (under the sanitizers
// a finding in our code ends the child badly, which is such a failure).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#include <unicorn/unicorn.h>

#include <unistd.h>

#include <cstdlib>
#endif

#include "emulator/isolation.h"
#include "dosrun/report.h"
#include "emulator/runner.h"
#include "sim/machines.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int ProgramsPerSeed = 220;
constexpr int ScribblingProgramsPerSeed = 60;
constexpr uint64_t Budget = 5000;
constexpr std::chrono::seconds TimeLimit{2};
// A run, its repetition after a crash of the CPU library, and the grace
// period of each: more than that is a run that did not end in time.
constexpr double LongestRun = 2 * (2.0 + 5.0) + 2.0;

Bytes RandomProgram(std::mt19937& random) {
  Bytes program(std::uniform_int_distribution<size_t>(1, 256)(random));
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& b : program) b = static_cast<uint8_t>(byte(random));
  return program;
}

std::string Hex(const Bytes& bytes) {
  std::string text;
  char two[4];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    text += two;
  }
  return text;
}

class RandomPrograms : public ::testing::TestWithParam<int> {
 protected:
  // The leak checker names the frames of the CPU library's known leak at
  // the end of every child that has it; reading the symbols once here, before
  // the children are forked, spares each of them doing it again.
  static void SetUpTestSuite() {
#if defined(__SANITIZE_ADDRESS__)
    char name[256];
    __sanitizer_symbolize_pc(reinterpret_cast<void*>(&uc_open), "%f", name, sizeof name);
    __sanitizer_symbolize_pc(reinterpret_cast<void*>(&calloc), "%f", name, sizeof name);
    __sanitizer_symbolize_pc(reinterpret_cast<void*>(&getpid), "%f", name, sizeof name);
#endif
  }
};

// Runs `program` on a copy of `machine` in a child process, as dosrun does,
// with the report made there; how long that took.
struct TimedRun {
  emulator::IsolatedRun run;
  double seconds;
};

TimedRun RunWithReport(sim::Machine& machine, const Bytes& program, const emulator::Options& options) {
  auto start = std::chrono::steady_clock::now();
  emulator::IsolatedRun run = emulator::RunIsolated(
      machine, program, options, [](const sim::Machine& m, const emulator::Outcome& o) {
        return std::vector<base::Result<std::string>>{dosrun::ReportJson(m, o, "vga")};
      });
  return {std::move(run), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// What every random run must give: no failure of dosrun's own, a report,
// the budget kept, within its time.
void ExpectAReportWithinItsTime(const TimedRun& timed, const Bytes& program) {
  const emulator::Outcome& outcome = timed.run.outcome;
  ASSERT_NE(outcome.stop, emulator::Stop::InternalError) << Hex(program) << ": " << outcome.detail;
  ASSERT_EQ(timed.run.files.size(), 1u) << Hex(program);
  ASSERT_TRUE(timed.run.files[0]) << Hex(program) << ": " << timed.run.files[0].error();
  ASSERT_EQ(timed.run.files[0]->rfind("{\n  \"machine\": \"vga\",\n  \"stop\": ", 0), 0u) << Hex(program);
  ASSERT_LE(outcome.instructions, Budget) << Hex(program);
  ASSERT_LT(timed.seconds, LongestRun) << Hex(program);
}

TEST_P(RandomPrograms, EndInAReportWithinTheirTime) {
  std::mt19937 random(0x0D05 + GetParam());
  emulator::Options options;
  options.instructionBudget = Budget;
  options.timeLimit = TimeLimit;
  std::map<std::string, int> stops;
  // Each run has a copy of this machine, as it is here, to itself.
  sim::Machine machine(sim::machines::VgaAnalogColour());
  for (int i = 0; i < ProgramsPerSeed; ++i) {
    Bytes program = RandomProgram(random);
    TimedRun timed = RunWithReport(machine, program, options);
    ASSERT_NO_FATAL_FAILURE(ExpectAReportWithinItsTime(timed, program));
    const emulator::Outcome& outcome = timed.run.outcome;
    ++stops[emulator::StopName(outcome.stop)];
    if (outcome.detail.rfind("invalid instruction: ", 0) == 0) ++stops["CPU fault, untranslatable"];
    if (outcome.detail.rfind("the CPU emulator failed", 0) == 0) ++stops["CPU fault, the CPU library failing"];
  }
  std::string figures;
  for (auto [stop, count] : stops) figures += " " + stop + ": " + std::to_string(count) + ";";
  std::printf("%d programs from seed %d:%s\n", ProgramsPerSeed, GetParam(), figures.c_str());
}

// 12 seeds of 220 programs: 2,640 in all.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomPrograms, ::testing::Range(0, 12));

// A program that scribbles over the BIOS data area and then calls the
// services with random registers: MOV AX,0040h; MOV ES,AX; XOR DI,DI;
// MOV SI,data; MOV CX,0100h; CLD; REP MOVSB; then each call as MOV AX,imm;
// MOV BX,imm; MOV CX,imm; MOV DX,imm, sometimes MOV SI,imm; MOV DS,SI, and
// INT 10h or INT 21h; at the end MOV AX,4C00h; INT 21h; then the 256 bytes.
Bytes ScribblingProgram(std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> word(0, 0xFFFF);
  auto emit = [](Bytes& code, uint8_t opcode, uint16_t value) {
    code.insert(code.end(), {opcode, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
  };
  // The functions the simulated PC serves (with the AL, BL or DL each needs),
  // and now and then any AH.
  struct Served {
    uint8_t vector, ah;
    int al, bl, dl;
  };
  const Served served[] = {{0x10, 0x02, -1, -1, -1}, {0x10, 0x03, -1, -1, -1}, {0x10, 0x06, -1, -1, -1},
                           {0x10, 0x0E, -1, -1, -1}, {0x10, 0x0F, -1, -1, -1}, {0x10, 0x12, -1, 0x10, -1},
                           {0x10, 0x1A, 0x00, -1, -1}, {0x21, 0x06, -1, -1, 0xFF}, {0x21, 0x40, -1, -1, -1},
                           {0x21, 0x4A, -1, -1, -1}};
  Bytes calls;
  int count = std::uniform_int_distribution<int>(1, 8)(random);
  for (int i = 0; i < count; ++i) {
    const Served& f = served[byte(random) % std::size(served)];
    uint16_t ax = static_cast<uint16_t>(word(random)), bx = static_cast<uint16_t>(word(random));
    uint16_t cx = static_cast<uint16_t>(word(random)), dx = static_cast<uint16_t>(word(random));
    ax = static_cast<uint16_t>((byte(random) < 16 ? ax & 0xFF00 : f.ah << 8) | (f.al >= 0 ? f.al : ax & 0xFF));
    if (f.bl >= 0) bx = static_cast<uint16_t>((bx & 0xFF00) | f.bl);
    if (f.dl >= 0) dx = static_cast<uint16_t>((dx & 0xFF00) | f.dl);
    emit(calls, 0xB8, ax);
    emit(calls, 0xBB, bx);
    emit(calls, 0xB9, cx);
    emit(calls, 0xBA, dx);
    if (byte(random) < 64) {
      emit(calls, 0xBE, static_cast<uint16_t>(word(random)));
      calls.insert(calls.end(), {0x8E, 0xDE});
    }
    calls.insert(calls.end(), {0xCD, f.vector});
  }
  calls.insert(calls.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21});
  constexpr size_t Scribble = 16;  // bytes of the code before the calls
  uint16_t data = static_cast<uint16_t>(0x100 + Scribble + calls.size());
  Bytes program = {0xB8, 0x40, 0x00, 0x8E, 0xC0, 0x31, 0xFF, 0xBE, static_cast<uint8_t>(data & 0xFF),
                   static_cast<uint8_t>(data >> 8), 0xB9, 0x00, 0x01, 0xFC, 0xF3, 0xA4};
  program.insert(program.end(), calls.begin(), calls.end());
  for (int i = 0; i < 256; ++i) program.push_back(static_cast<uint8_t>(byte(random)));
  return program;
}

class RandomScribblingPrograms : public RandomPrograms {};

TEST_P(RandomScribblingPrograms, EndInAReportWithinTheirTime) {
  std::mt19937 random(0xB10D + GetParam());
  emulator::Options options;
  options.instructionBudget = Budget;
  options.timeLimit = TimeLimit;
  std::map<std::string, int> stops;
  sim::Machine machine(sim::machines::VgaAnalogColour());
  for (int i = 0; i < ScribblingProgramsPerSeed; ++i) {
    Bytes program = ScribblingProgram(random);
    TimedRun timed = RunWithReport(machine, program, options);
    ASSERT_NO_FATAL_FAILURE(ExpectAReportWithinItsTime(timed, program));
    const emulator::Outcome& outcome = timed.run.outcome;
    ASSERT_NE(outcome.stop, emulator::Stop::CpuFault) << Hex(program) << ": " << outcome.detail;
    ++stops[emulator::StopName(outcome.stop)];
  }
  std::string figures;
  for (auto [stop, count] : stops) figures += " " + stop + ": " + std::to_string(count) + ";";
  std::printf("%d scribbling programs from seed %d:%s\n", ScribblingProgramsPerSeed, GetParam(), figures.c_str());
}

// 4 seeds of 60 programs.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomScribblingPrograms, ::testing::Range(0, 4));

}  // namespace
