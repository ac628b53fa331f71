// The emulator runner on small hand-assembled programs: how each kind of end
// is told apart, and that the machine sees the accesses it must see.
#include <gtest/gtest.h>

#include <cstring>

#include "emulator/runner.h"
#include "sim/machines.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

using Bytes = std::vector<uint8_t>;
constexpr uint16_t Psp = 0x0800;

// A COM program that ends with exit code 07h: MOV AX,4C07h; INT 21h.
const Bytes EndWithSeven = {0xB8, 0x07, 0x4C, 0xCD, 0x21};

struct StopCase {
  const char* name;
  Bytes program;
  emulator::Stop stop;
  uint8_t vector;
};

const StopCase StopCases[] = {
    {"EndThroughFunction4Ch", EndWithSeven, emulator::Stop::Ended, 0x21},
    {"KeyboardServiceIsUnexpected", {0xB4, 0x00, 0xCD, 0x16}, emulator::Stop::UnexpectedInterrupt, 0x16},
    {"UnknownDosFunctionIsUnexpected", {0xB4, 0x09, 0xCD, 0x21}, emulator::Stop::UnexpectedInterrupt, 0x21},
    {"DivideByZeroIsAFault", {0x31, 0xC0, 0xF6, 0xF0}, emulator::Stop::CpuFault, 0x00},
    {"InvalidOpcodeIsAFault", {0x0F, 0xFF}, emulator::Stop::CpuFault, 0x00},
    {"HaltIsNotAnEnd", {0xF4}, emulator::Stop::StoppedWithoutEnd, 0x00},
    {"ReturnToPspIsNotAnEnd", {0xC3}, emulator::Stop::UnexpectedInterrupt, 0x20},
    {"EndlessLoopRunsOutOfBudget", {0xEB, 0xFE}, emulator::Stop::BudgetExhausted, 0x00},
};

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, AreReportedAsWhatTheyAre) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Options options;
  options.instructionBudget = 10000;
  emulator::Outcome outcome = emulator::Run(machine, GetParam().program, options);
  EXPECT_EQ(outcome.stop, GetParam().stop) << outcome.detail;
  if (GetParam().stop == emulator::Stop::UnexpectedInterrupt) {
    EXPECT_EQ(outcome.vector, GetParam().vector);
  }
  if (GetParam().stop == emulator::Stop::Ended) {
    EXPECT_EQ(outcome.exitCode, std::optional<uint8_t>(7));
  } else {
    EXPECT_FALSE(outcome.exitCode.has_value());
  }
  if (GetParam().stop == emulator::Stop::BudgetExhausted) {
    EXPECT_EQ(outcome.instructions, 10000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Stops, ::testing::ValuesIn(StopCases), CaseName<StopCase>);

TEST(ComLoading, EntersAtPsp100hWithAllSegmentsOnThePspAndAZeroWordOnTheStack) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.pokeWord(sim::Machine::linear(Psp, 0xFFFE), 0x1234);
  emulator::Outcome outcome = emulator::Run(machine, EndWithSeven);
  ASSERT_TRUE(outcome.entry.has_value());
  EXPECT_EQ(outcome.entry->cs, Psp);
  EXPECT_EQ(outcome.entry->ds, Psp);
  EXPECT_EQ(outcome.entry->ss, Psp);
  EXPECT_EQ(outcome.entry->ip, 0x100);
  EXPECT_EQ(outcome.entry->sp, 0xFFFE);
  EXPECT_EQ(machine.peekWord(sim::Machine::linear(Psp, 0xFFFE)), 0);
  EXPECT_EQ(machine.peek(sim::Machine::linear(Psp, 0x100)), 0xB8);
  EXPECT_EQ(outcome.instructions, 2u);
}

// An MZ header with the given minimum allocation around a program that ends.
Bytes MzProgram(uint16_t minimumAllocation, uint16_t relocations = 0) {
  Bytes exe(32, 0);
  auto put = [&](size_t at, uint16_t v) { exe[at] = v & 0xFF; exe[at + 1] = v >> 8; };
  // MOV AX,0000h (relocated to the load segment); MOV AX,4C00h; INT 21h
  Bytes code = {0xB8, 0x00, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  size_t total = 32 + code.size();
  put(0x00, 0x5A4D);
  put(0x02, total % 512);
  put(0x04, (total + 511) / 512);
  put(0x06, relocations);
  put(0x08, 2);
  put(0x0A, minimumAllocation);
  put(0x0C, 0xFFFF);
  put(0x10, 0x0100);
  put(0x18, 0x1C);
  if (relocations) put(0x1C, 1);  // the word at 0000:0001 of the image
  exe.insert(exe.end(), code.begin(), code.end());
  return exe;
}

TEST(MzLoading, AppliesRelocationsAndEntersWithDsAndEsOnThePsp) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Outcome outcome = emulator::Run(machine, MzProgram(0x10, 1));
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  ASSERT_TRUE(outcome.entry.has_value());
  EXPECT_EQ(outcome.entry->cs, 0x0810);
  EXPECT_EQ(outcome.entry->ss, 0x0810);
  EXPECT_EQ(outcome.entry->sp, 0x0100);
  EXPECT_EQ(outcome.entry->ds, Psp);
  EXPECT_EQ(outcome.entry->es, Psp);
  EXPECT_EQ(machine.peekWord(sim::Machine::linear(0x0810, 1)), 0x0810);
}

TEST(MzLoading, RefusesWithError8WhenTheMinimumAllocationDoesNotFit) {
  // 10h for the PSP and 1 for the image: 0A000h - 0800h - 11h paragraphs are left.
  for (auto [minimum, refused] : {std::pair<uint16_t, bool>{0x97EF, false}, {0x97F0, true}}) {
    sim::Machine machine(sim::machines::VgaAnalogColour());
    emulator::Outcome outcome = emulator::Run(machine, MzProgram(minimum));
    EXPECT_EQ(outcome.stop, refused ? emulator::Stop::LoadRefused : emulator::Stop::Ended) << minimum;
    EXPECT_EQ(outcome.loadError, refused ? 8 : 0);
  }
}

TEST(MemoryHooks, EachTickCountByteReadAdvancesTimeOnce) {
  // MOV AX,0040h; MOV ES,AX; MOV AL,ES:[006Ch]; MOV EAX,ES:[006Ch]; MOV AX,4C00h; INT 21h
  Bytes program = {0xB8, 0x40, 0x00, 0x8E, 0xC0, 0x26, 0xA0, 0x6C, 0x00, 0x66,
                   0x26, 0xA1, 0x6C, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Outcome outcome = emulator::Run(machine, program);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  // Five byte reads of the count at 64 clocks each, and one DOS call at 128.
  EXPECT_EQ(machine.clock(), 5u * 64 + 128);
}

TEST(MemoryHooks, VideoWritesAreSeenByteByByteWithTheInterruptFlag) {
  // MOV AX,0B800h; MOV ES,AX; CLI; MOV WORD ES:[0000h],1E41h; STI; MOV BYTE ES:[0002h],42h; MOV AX,4C00h; INT 21h
  Bytes program = {0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0xFA, 0x26, 0xC7, 0x06, 0x00, 0x00, 0x41, 0x1E,
                   0xFB, 0x26, 0xC6, 0x06, 0x02, 0x00, 0x42, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Outcome outcome = emulator::Run(machine, program);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  std::vector<sim::Event> writes = machine.record().only(sim::Event::Kind::VideoWrite);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].address, 0xB8000u);
  EXPECT_EQ(writes[0].value, 0x41);
  EXPECT_FALSE(writes[0].interruptsEnabled);
  EXPECT_EQ(writes[1].address, 0xB8001u);
  EXPECT_EQ(writes[1].value, 0x1E);
  EXPECT_FALSE(writes[1].interruptsEnabled);
  EXPECT_EQ(writes[2].address, 0xB8002u);
  EXPECT_EQ(writes[2].value, 0x42);
  EXPECT_TRUE(writes[2].interruptsEnabled);
  EXPECT_EQ(machine.peek(0xB8001), 0x1E);
}

TEST(PortHooks, InputGoesToTheMachine) {
  // MOV DX,03DAh; IN AL,DX; MOV DX,0300h; IN AL,DX; MOV AH,4Ch; INT 21h  (exit code = the last byte read)
  Bytes program = {0xBA, 0xDA, 0x03, 0xEC, 0xBA, 0x00, 0x03, 0xEC, 0xB4, 0x4C, 0xCD, 0x21};
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Outcome outcome = emulator::Run(machine, program);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  std::vector<sim::Event> reads = machine.record().only(sim::Event::Kind::PortRead);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].port, 0x3DA);
  EXPECT_EQ(reads[1].port, 0x300);
  EXPECT_EQ(outcome.exitCode, std::optional<uint8_t>(0xFF));  // no device at 300h
}

TEST(InterruptCalls, ServiceResultsReachTheProgramsRegistersAndFlags) {
  // MOV AH,06h; MOV DL,0FFh; INT 21h; JZ none; MOV AH,4Ch; INT 21h (exit code = key); none: MOV AX,4C63h; INT 21h
  Bytes program = {0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21, 0x74, 0x04, 0xB4, 0x4C, 0xCD, 0x21, 0xB8, 0x63, 0x4C, 0xCD, 0x21};
  for (auto [key, exit] : {std::pair<int, uint8_t>{'q', 'q'}, {-1, 0x63}}) {
    sim::Machine machine(sim::machines::VgaAnalogColour());
    if (key >= 0) machine.standardInput().typeKey(static_cast<uint8_t>(key));
    emulator::Outcome outcome = emulator::Run(machine, program);
    ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
    EXPECT_EQ(outcome.exitCode, std::optional<uint8_t>(exit));
  }
}

}  // namespace
