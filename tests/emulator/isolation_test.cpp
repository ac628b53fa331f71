// RunIsolated: a crash inside the CPU library becomes a fault of the program
// at its place, reported from the machine as it was just before; a crash in
// our own code is an internal error; a child that does not come back is ended.
// The crashes here are made after the run, in the function that takes the
// report, so that each lands at a known place in a known program.
#include <sys/mman.h>
#include <unicorn/unicorn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "emulator/isolation.h"
#include "dosrun/report.h"
#include "sim/machines.h"

namespace {

using Bytes = std::vector<uint8_t>;

// NOP; NOP; NOP; MOV AX,4C00h; INT 21h (the fifth instruction, at 0800:0106)
const Bytes FiveInstructions = {0x90, 0x90, 0x90, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

std::string Report(sim::Machine& m, const emulator::Outcome& o) { return dosrun::ReportJson(m, o, "vga"); }

TEST(Isolation, ACrashInsideTheCpuLibraryIsAFaultAtTheInstructionItWasOn) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::IsolatedRun run =
      emulator::RunIsolated(machine, FiveInstructions, {}, [](sim::Machine& m, const emulator::Outcome& o) {
        // A null engine: unicorn dereferences it.
        if (o.stop == emulator::Stop::Ended) uc_emu_stop(reinterpret_cast<uc_engine*>(16));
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
  EXPECT_NE(run.taken.find("\n  \"stop\": \"CPU fault\",\n"), std::string::npos) << run.taken;
  // Four instructions ran in the repetition: AX holds 4C00h, no end yet.
  EXPECT_NE(run.taken.find("\n  \"exitCode\": null,\n"), std::string::npos);
  // The caller's machine never ran the program: it is not even loaded there.
  EXPECT_EQ(machine.peek(sim::Machine::linear(0x0800, 0x0100)), 0x00);
}

TEST(Isolation, ACrashInOurOwnCodeIsAnInternalErrorNotAFaultOfTheProgram) {
  // Under AddressSanitizer its report of the deliberate fault shows in the output.
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::IsolatedRun run =
      emulator::RunIsolated(machine, FiveInstructions, {}, [](sim::Machine& m, const emulator::Outcome& o) {
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(page) = 1;
        return Report(m, o);
      });
  EXPECT_EQ(run.outcome.stop, emulator::Stop::InternalError);
  EXPECT_EQ(run.outcome.detail.rfind("the emulation ", 0), 0u) << run.outcome.detail;
  EXPECT_EQ(run.taken, "");
}

TEST(Isolation, AChildThatDoesNotComeBackIsEndedAndTheRunEndsAtItsTimeLimit) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Options options;
  options.timeLimit = std::chrono::milliseconds(100);
  emulator::IsolatedRun run =
      emulator::RunIsolated(machine, FiveInstructions, options, [](sim::Machine& m, const emulator::Outcome& o) {
        if (o.stop == emulator::Stop::Ended) sleep(10);
        return Report(m, o);
      });
  EXPECT_EQ(run.outcome.stop, emulator::Stop::TimeLimit);
  EXPECT_EQ(run.outcome.detail,
            "the CPU emulator did not come back within the time limit on the instruction at 0800:0106 after 4 "
            "instructions, or on the code right after it");
  EXPECT_NE(run.taken.find("\n  \"stop\": \"time limit exhausted\",\n"), std::string::npos) << run.taken;
}

TEST(Isolation, AnOrdinaryRunComesBackAsItEnded) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::IsolatedRun run = emulator::RunIsolated(machine, FiveInstructions, {}, Report);
  EXPECT_EQ(run.outcome.stop, emulator::Stop::Ended);
  EXPECT_EQ(run.outcome.exitCode, std::optional<uint8_t>(0));
  EXPECT_EQ(run.outcome.instructions, 5u);
  EXPECT_EQ(run.outcome.detail, "ended through INT 21h function 4Ch");
  EXPECT_NE(run.taken.find("\n  \"exitCode\": 0,\n"), std::string::npos) << run.taken;
}

}  // namespace
