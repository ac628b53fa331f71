// RunIsolated: a crash inside the CPU library becomes a fault of the program
// at its place, reported from the machine as it was just before, with the
// last words the library printed and nothing of them on our own output; a
// crash in our own code is an internal error, and what the child said about
// it (a sanitizer's report) is passed on; a child that does not come back is
// ended; the child dies with its parent and leaves no core; the program's
// standard output reaches ours, and a failure to write it comes back.
// The crashes here are made after the run, in the function that makes the
// files, so that each lands at a known place in a known program.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unicorn/unicorn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "dosrun/report.h"
#include "emulator/isolation.h"
#include "sim/machines.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Files = std::vector<base::Result<std::string>>;

// NOP; NOP; NOP; MOV AX,4C00h; INT 21h (the fifth instruction, at 0800:0106)
const Bytes FiveInstructions = {0x90, 0x90, 0x90, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// MOV AH,40h; MOV BX,1; MOV CX,2; MOV DX,0112h; INT 21h; MOV AX,4C00h; INT 21h; "hi"
const Bytes WritesHi = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x02, 0x00, 0xBA, 0x12,
                        0x01, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 'h', 'i'};

Files Report(const sim::Machine& m, const emulator::Outcome& o) { return {dosrun::ReportJson(m, o, "vga")}; }

std::string ReportOf(const emulator::IsolatedRun& run) {
  return run.files.size() == 1 && run.files[0] ? *run.files[0] : std::string("(no report)");
}

// A descriptor of this process sent into a file while one lives; what came.
class Captured {
 public:
  explicit Captured(int fd) : fd_(fd), saved_(dup(fd)) {
    std::fflush(nullptr);
    FILE* file = std::tmpfile();
    file_ = file;
    dup2(fileno(file), fd);
  }
  ~Captured() { restore(); }
  std::string text() {
    restore();
    std::string bytes;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) bytes += static_cast<char>(c);
    return bytes;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
  }
  int fd_, saved_;
  FILE* file_;
};

// Runs code unicorn 2.0.1's translator aborts on: far CALL through a register.
void MakeTheCpuLibraryAbort() {
  uc_engine* uc = nullptr;
  uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
  uc_mem_map(uc, 0, 0x1000, UC_PROT_ALL);
  const uint8_t farCallToARegister[] = {0xFF, 0xD8};
  uc_mem_write(uc, 0, farCallToARegister, sizeof farCallToARegister);
  uc_emu_start(uc, 0, sizeof farCallToARegister, 0, 1);
}

void CrashInOurOwnCode() {
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile char*>(page) = 1;
}

// In each child the files are made once in the first run and twice in the
// repetition: where it stops, and once the CPU library is done. The library
// crashes in the first run; in the second case also the last time in the
// repetition, as it may on the rest of the block of code it was in.
class ACrashInsideTheCpuLibrary : public ::testing::TestWithParam<bool> {};

TEST_P(ACrashInsideTheCpuLibrary, IsAFaultAtTheInstructionItWasOn) {
  bool repetitionCrashesToo = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  int made = 0;
  emulator::IsolatedRun run = emulator::RunIsolated(
      machine, FiveInstructions, {}, [&made, repetitionCrashesToo](const sim::Machine& m, const emulator::Outcome& o) {
        // A null engine: unicorn dereferences it.
        bool crash = o.stop == emulator::Stop::Ended || (repetitionCrashesToo && ++made == 2);
        if (crash) uc_emu_stop(reinterpret_cast<uc_engine*>(16));
        return Report(m, o);
      });
  EXPECT_EQ(run.outcome.stop, emulator::Stop::CpuFault);
  EXPECT_EQ(run.outcome.detail,
            "the CPU emulator failed (signal 11, Segmentation fault) on the instruction at 0800:0106 after 4 "
            "instructions, or on the code right after it");
  EXPECT_EQ(run.outcome.instructions, 4u);
  EXPECT_EQ(run.outcome.cs, 0x0800);
  EXPECT_EQ(run.outcome.ip, 0x0106);
  EXPECT_FALSE(run.outcome.exitCode.has_value());
  std::string report = ReportOf(run);
  EXPECT_NE(report.find("\n  \"stop\": \"CPU fault\",\n"), std::string::npos) << report;
  // Four instructions ran in the repetition: AX holds 4C00h, no end yet.
  EXPECT_NE(report.find("\n  \"exitCode\": null,\n"), std::string::npos);
  // The caller's machine never ran the program: it is not even loaded there.
  EXPECT_EQ(machine.physReadByte(sim::Machine::linear(0x0800, 0x0100)), 0x00);
}

INSTANTIATE_TEST_SUITE_P(Isolation, ACrashInsideTheCpuLibrary, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AndInTheRepetition" : "InTheFirstRun"; });

TEST(Isolation, WhatTheCpuLibrarySaysWhenItAbortsIsInTheOutcomeAndNotOnOurOutput) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  Captured errors(STDERR_FILENO), output(STDOUT_FILENO);
  emulator::IsolatedRun run =
      emulator::RunIsolated(machine, FiveInstructions, {}, [](const sim::Machine& m, const emulator::Outcome& o) {
        if (o.stop == emulator::Stop::Ended) MakeTheCpuLibraryAbort();
        return Report(m, o);
      });
  std::string said = errors.text() + output.text();
  EXPECT_EQ(run.outcome.stop, emulator::Stop::CpuFault);
  EXPECT_EQ(run.outcome.detail,
            "the CPU emulator failed (signal 6, Aborted) on the instruction at 0800:0106 after 4 instructions, or on "
            "the code right after it (the CPU library said: tcg fatal error)");
  EXPECT_EQ(said, "");
}

TEST(Isolation, ACrashInOurOwnCodeIsAnInternalErrorAndWhatTheChildSaidIsPassedOn) {
  // Under AddressSanitizer its report of the deliberate fault follows the words.
  sim::Machine machine(sim::machines::VgaAnalogColour());
  Captured errors(STDERR_FILENO);
  emulator::IsolatedRun run =
      emulator::RunIsolated(machine, FiveInstructions, {}, [](const sim::Machine& m, const emulator::Outcome& o) {
        const char words[] = "our own words before the crash\n";
        (void)!write(STDERR_FILENO, words, sizeof words - 1);
        CrashInOurOwnCode();
        return Report(m, o);
      });
  std::string said = errors.text();
  EXPECT_EQ(run.outcome.stop, emulator::Stop::InternalError);
  EXPECT_EQ(run.outcome.detail.rfind("the emulation failed in dosrun's own code (signal ", 0), 0u)
      << run.outcome.detail;
  EXPECT_TRUE(run.files.empty());
  EXPECT_EQ(said.rfind("our own words before the crash\n", 0), 0u) << said;
}

// FiveInstructions isolated under a time limit, and the wall-clock time it took.
struct TimedRun {
  emulator::IsolatedRun run;
  std::chrono::steady_clock::duration took;
};

TimedRun RunWithin(std::chrono::seconds limit, const emulator::FileMaker& makeFiles) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Options options;
  options.timeLimit = limit;
  auto start = std::chrono::steady_clock::now();
  emulator::IsolatedRun run = emulator::RunIsolated(machine, FiveInstructions, options, makeFiles);
  return {std::move(run), std::chrono::steady_clock::now() - start};
}

TEST(Isolation, AChildThatDoesNotComeBackIsEndedAndTheRunEndsAtItsTimeLimit) {
  // The run's five instructions, and the repetition's four, end well inside
  // the limit however busy the machine; the child then sleeps, in the files,
  // far longer than the limit and the grace together.
  auto [run, took] = RunWithin(std::chrono::seconds(2), [](const sim::Machine& m, const emulator::Outcome& o) {
    if (o.stop == emulator::Stop::Ended) sleep(60);
    return Report(m, o);
  });
  // The limit, the second the whole may take past it with the repetition,
  // and a second for a busy machine.
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_EQ(run.outcome.stop, emulator::Stop::TimeLimit);
  EXPECT_EQ(run.outcome.detail,
            "the CPU emulator did not come back within the time limit on the instruction at 0800:0106 after 4 "
            "instructions, or on the code right after it");
  std::string report = ReportOf(run);
  EXPECT_NE(report.find("\n  \"stop\": \"time limit exhausted\",\n"), std::string::npos) << report;
}

TEST(Isolation, AChildSlowOnlyOnItsWayOutComesBackAsItsRunEnded) {
  // The child's exit takes far longer than the limit and the grace, as a
  // sanitizer's leak check may on a large heap.
  auto [run, took] = RunWithin(std::chrono::seconds(1), [](const sim::Machine& m, const emulator::Outcome& o) {
    std::atexit([] { sleep(60); });
    return Report(m, o);
  });
  // The limit, the grace, and a second and more for a busy machine.
  EXPECT_LT(took, std::chrono::seconds(3));
  EXPECT_EQ(run.outcome.stop, emulator::Stop::Ended) << run.outcome.detail;
  EXPECT_EQ(run.outcome.instructions, 5u);
  std::string report = ReportOf(run);
  EXPECT_NE(report.find("\n  \"exitCode\": 0,\n"), std::string::npos) << report;
}

TEST(Isolation, AnOrdinaryRunComesBackAsItEnded) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::IsolatedRun run = emulator::RunIsolated(machine, FiveInstructions, {}, Report);
  EXPECT_EQ(run.outcome.stop, emulator::Stop::Ended);
  EXPECT_EQ(run.outcome.exitCode, std::optional<uint8_t>(0));
  EXPECT_EQ(run.outcome.instructions, 5u);
  EXPECT_EQ(run.outcome.detail, "ended through INT 21h function 4Ch");
  EXPECT_EQ(run.endSignal, 0);
  EXPECT_FALSE(run.outputError);
  std::string report = ReportOf(run);
  EXPECT_NE(report.find("\n  \"exitCode\": 0,\n"), std::string::npos) << report;
}

TEST(Isolation, TheChildDiesWithItsParentAndMakesNoCoreFile) {
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  if (core.rlim_max == 0) GTEST_SKIP() << "core files are off for this process and its children already";
  rlimit asMuchAsAllowed{core.rlim_max, core.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &asMuchAsAllowed), 0);
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::IsolatedRun run =
      emulator::RunIsolated(machine, FiveInstructions, {}, [](const sim::Machine&, const emulator::Outcome&) {
        rlimit inChild{};
        getrlimit(RLIMIT_CORE, &inChild);
        int deathSignal = 0;
        prctl(PR_GET_PDEATHSIG, &deathSignal);
        return Files{std::to_string(inChild.rlim_cur), std::to_string(deathSignal)};
      });
  setrlimit(RLIMIT_CORE, &core);
  ASSERT_EQ(run.files.size(), 2u);
  EXPECT_EQ(*run.files[0], "0") << "the core file size limit";
  EXPECT_EQ(*run.files[1], std::to_string(SIGKILL)) << "the signal sent when the parent ends";
}

TEST(Isolation, TheProgramsStandardOutputReachesOurs) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  Captured output(STDOUT_FILENO);
  emulator::IsolatedRun run = emulator::RunIsolated(machine, WritesHi, {}, Report);
  EXPECT_EQ(output.text(), "hi");
  EXPECT_EQ(run.outcome.stop, emulator::Stop::Ended);
  EXPECT_FALSE(run.outputError);
}

TEST(Isolation, AStandardOutputThatCannotBeWrittenComesBackAsAnError) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  int saved = dup(STDOUT_FILENO);
  std::fflush(nullptr);
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, STDOUT_FILENO);
  emulator::IsolatedRun run = emulator::RunIsolated(machine, WritesHi, {}, Report);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(full);
  EXPECT_EQ(run.outcome.stop, emulator::Stop::Ended);
  EXPECT_EQ(run.outputError, std::optional<std::string>("No space left on device"));
}

}  // namespace
