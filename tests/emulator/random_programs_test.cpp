// Random COM programs from fixed seeds, run as dosrun runs them: in a child
// process, with a small budget and a time limit. Random bytes rewrite
// themselves, jump into data and hit instructions the CPU library cannot
// take; every run must still end in a report of how it stopped, within its
// time, and never in a failure of the emulation itself (under the sanitizers
// a finding in our code ends the child badly, which is such a failure).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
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
    auto start = std::chrono::steady_clock::now();
    emulator::IsolatedRun run = emulator::RunIsolated(
        machine, program, options,
        [](const sim::Machine& m, const emulator::Outcome& o) {
          return std::vector<base::Result<std::string>>{dosrun::ReportJson(m, o, "vga")};
        });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const emulator::Outcome& outcome = run.outcome;
    ASSERT_NE(outcome.stop, emulator::Stop::InternalError) << Hex(program) << ": " << outcome.detail;
    ASSERT_EQ(run.files.size(), 1u) << Hex(program);
    ASSERT_EQ(run.files[0]->rfind("{\n  \"machine\": \"vga\",\n  \"stop\": ", 0), 0u) << Hex(program);
    ASSERT_LE(outcome.instructions, Budget) << Hex(program);
    ASSERT_LT(seconds, LongestRun) << Hex(program);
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

}  // namespace
