// The emulator runner on small hand-assembled programs: how each kind of end
// is told apart, and that the machine sees the accesses it must see.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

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
  std::optional<uint8_t> exitCode = std::nullopt;
  const char* detail = nullptr;  // the outcome's words, when given
};

const StopCase StopCases[] = {
    {"EndThroughFunction4Ch", EndWithSeven, emulator::Stop::Ended, 0x21, 7},
    {"KeyboardServiceIsUnexpected", {0xB4, 0x00, 0xCD, 0x16}, emulator::Stop::UnexpectedInterrupt, 0x16},
    {"UnknownDosFunctionIsUnexpected", {0xB4, 0x09, 0xCD, 0x21}, emulator::Stop::UnexpectedInterrupt, 0x21},
    {"DivideByZeroIsAFault", {0x31, 0xC0, 0xF6, 0xF0}, emulator::Stop::CpuFault, 0x00},
    {"InvalidOpcodeIsAFault", {0x0F, 0xFF}, emulator::Stop::CpuFault, 0x06},
    // MOV BX,00CDh; DIV CL: the divide error comes right after the bytes CD 00.
    {"DivideErrorAfterTheBytesOfInt00hIsAFault", {0xBB, 0xCD, 0x00, 0xF6, 0xF1}, emulator::Stop::CpuFault, 0x00},
    {"Int00hIsASoftwareInterrupt", {0xCD, 0x00}, emulator::Stop::UnexpectedInterrupt, 0x00},
    // Far JMP with a register operand: unicorn 2.0.1's translator would abort on it.
    {"FarJumpToARegisterIsAnInvalidInstruction", {0x90, 0xFF, 0xE8}, emulator::Stop::CpuFault, 0x06},
    // MOV WORD [0108h],9090h; JMP 0108h; (a far JMP there, now two NOPs); MOV AX,4C05h; INT 21h
    {"AFarJumpRewrittenBeforeItRunsIsNotOne",
     {0xC7, 0x06, 0x08, 0x01, 0x90, 0x90, 0xEB, 0x00, 0xFF, 0xE8, 0xB8, 0x05, 0x4C, 0xCD, 0x21},
     emulator::Stop::Ended, 0x21, 5},
    {"HaltIsNotAnEnd", {0xF4}, emulator::Stop::StoppedWithoutEnd, 0x00},
    // A COM program's RET pops the zero word and runs the INT 20h at PSP:0000.
    {"ReturnToPspEndsThroughInt20h", {0xC3}, emulator::Stop::Ended, 0x20, 0},
    {"Int20hEnds", {0xCD, 0x20}, emulator::Stop::Ended, 0x20, 0},
    {"Function00hEnds", {0xB4, 0x00, 0xCD, 0x21}, emulator::Stop::Ended, 0x21, 0},
    {"EndlessLoopRunsOutOfBudget", {0xEB, 0xFE}, emulator::Stop::BudgetExhausted, 0x00},
    // MOV AX,2000h; MOV DS,AX and then zero bytes, ADD [BX+SI],AL, to the end of
    // the segment: past offset FFFFh a 386 raises exception 0Dh.
    {"RunningPastTheSegmentIsAFault", {0xB8, 0x00, 0x20, 0x8E, 0xD8}, emulator::Stop::CpuFault, 0x0D},
    // MOV BYTE [0FFFEh],0B8h; JMP 0FFFEh: MOV AX with its immediate past offset FFFFh.
    {"AnInstructionAcrossTheEndOfItsSegmentIsAFault", {0xC6, 0x06, 0xFE, 0xFF, 0xB8, 0xE9, 0xF6, 0xFE},
     emulator::Stop::CpuFault, 0x0D, std::nullopt,
     "CPU exception 0Dh: the instruction at 0800:FFFE runs past the end of its segment"},
    // Fifteen CS prefixes and a NOP: a 386 takes no instruction longer than 15 bytes.
    {"AnInstructionOfSixteenBytesIsAFault",
     {0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x90},
     emulator::Stop::CpuFault, 0x0D, std::nullopt, "CPU exception 0Dh at 0800:0100"},
    // MOV EBX,10000h; MOV AL,[EBX]: a 32-bit offset past FFFFh.
    {"ReadingPastTheEndOfTheDataSegmentIsAFault", {0x66, 0xBB, 0x00, 0x00, 0x01, 0x00, 0x67, 0x8A, 0x03},
     emulator::Stop::CpuFault, 0x0D, std::nullopt,
     "CPU exception 0Dh: the instruction at 0800:0106 reads past the end of its segment"},
    // MOV EBP,10000h; MOV [EBP+0],AL: through SS, a stack fault.
    {"WritingPastTheEndOfTheStackSegmentIsAStackFault", {0x66, 0xBD, 0x00, 0x00, 0x01, 0x00, 0x67, 0x88, 0x45, 0x00},
     emulator::Stop::CpuFault, 0x0C, std::nullopt,
     "CPU exception 0Ch: the instruction at 0800:0106 writes past the end of the stack segment"},
    // MOV EDI,10000h; STOSB: ES:EDI with a 32-bit address.
    {"StoringAStringPastTheEndOfItsSegmentIsAFault", {0x66, 0xBF, 0x00, 0x00, 0x01, 0x00, 0x67, 0xAA},
     emulator::Stop::CpuFault, 0x0D, std::nullopt,
     "CPU exception 0Dh: the instruction at 0800:0106 writes past the end of its segment"},
    // MOV SP,0FFFFh; POP AX: the word at SS:FFFF.
    {"APopAtTheEndOfTheStackIsAStackFault", {0xBC, 0xFF, 0xFF, 0x58}, emulator::Stop::CpuFault, 0x0C, std::nullopt,
     "CPU exception 0Ch: the instruction at 0800:0103 reads past the end of the stack segment"},
    // MOV AX,[0FFFFh]: a word that a 386 does not wrap to offset 0.
    {"AWordAtOffsetFFFFhIsAFault", {0xA1, 0xFF, 0xFF}, emulator::Stop::CpuFault, 0x0D, std::nullopt,
     "CPU exception 0Dh: the instruction at 0800:0100 reads past the end of its segment"},
    // MOV EBX,200000h; MOV AL,[EBX]: past the end of memory, as past the end of the segment.
    {"ReadingPastTheEndOfMemoryIsAFault", {0x66, 0xBB, 0x00, 0x00, 0x20, 0x00, 0x67, 0x8A, 0x03},
     emulator::Stop::CpuFault, 0x0D, std::nullopt,
     "CPU exception 0Dh: the instruction at 0800:0106 reads past the end of its segment"},
    // MOV EBX,0FFFFh; MOV AL,[EBX]; MOV WORD [0FFFEh],AX; MOV EAX,[0FFFCh]; MOV AX,4C03h; INT 21h:
    // the last bytes of the segment, each access within it.
    {"AccessesUpToTheEndOfTheSegmentAreMade",
     {0x66, 0xBB, 0xFF, 0xFF, 0x00, 0x00, 0x67, 0x8A, 0x03, 0xA3, 0xFE, 0xFF, 0x66, 0xA1, 0xFC, 0xFF, 0xB8, 0x03,
      0x4C, 0xCD, 0x21},
     emulator::Stop::Ended, 0x21, 3},
    // MOV AX,1000h; MOV ES,AX; MOV EBX,10000h; MOV AL,[EBX]; MOV AX,4C04h; INT 21h: DS:EBX past
    // DS's end, but within ES's 64 KiB; the hooks cannot tell which segment an access was made
    // through, so they let it be.
    {"AnAccessPastItsSegmentWithinAnotherIsMade",
     {0xB8, 0x00, 0x10, 0x8E, 0xC0, 0x66, 0xBB, 0x00, 0x00, 0x01, 0x00, 0x67, 0x8A, 0x03, 0xB8, 0x04, 0x4C, 0xCD,
      0x21},
     emulator::Stop::Ended, 0x21, 4},
    // MOV AX,0600h; MOV BH,0D8h; XOR CX,CX; MOV DX,184Fh; INT 10h (the screen blanked in attribute
    // D8h); MOV AH,02h; MOV BH,00h; XOR DX,DX; INT 10h; MOV AX,0EFFh; INT 10h (FFh at the top left);
    // JMP B800:0000: the BIOS has written FF D8 there, a far CALL through a register.
    {"AFarCallTheBiosWritesIsAnInvalidInstruction",
     {0xB8, 0x00, 0x06, 0xB7, 0xD8, 0x31, 0xC9, 0xBA, 0x4F, 0x18, 0xCD, 0x10, 0xB4, 0x02, 0xB7, 0x00, 0x31, 0xD2,
      0xCD, 0x10, 0xB8, 0xFF, 0x0E, 0xCD, 0x10, 0xEA, 0x00, 0x00, 0x00, 0xB8},
     emulator::Stop::CpuFault, 0x06, std::nullopt,
     "invalid instruction: far CALL or JMP with a register operand (FF /3, FF /5) at B800:0000"},
    // MOV AX,0B800h; MOV ES,AX; MOV WORD ES:[0000h],0B090h; MOV WORD ES:[0002h],0CB01h (NOP; MOV AL,01h;
    // RETF); CALL B800:0000; MOV AH,02h; MOV BH,00h; MOV DX,0001h; INT 10h; MOV AX,0E32h; INT 10h (the
    // BIOS writes 32h over the 01h); CALL B800:0000; MOV AH,4Ch; INT 21h: the code the CPU ran once,
    // as the BIOS changed it.
    {"CodeTheBiosRewritesRunsAsRewritten",
     {0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0x26, 0xC7, 0x06, 0x00, 0x00, 0x90, 0xB0, 0x26, 0xC7, 0x06, 0x02, 0x00, 0x01,
      0xCB, 0x9A, 0x00, 0x00, 0x00, 0xB8, 0xB4, 0x02, 0xB7, 0x00, 0xBA, 0x01, 0x00, 0xCD, 0x10, 0xB8, 0x32, 0x0E,
      0xCD, 0x10, 0x9A, 0x00, 0x00, 0x00, 0xB8, 0xB4, 0x4C, 0xCD, 0x21},
     emulator::Stop::Ended, 0x21, 0x32},
    // CALL 0800:010Ah; MOV AX,4C09h; INT 21h; RETF: back after the CALL.
    {"AFarReturnGoesBackAfterTheCall", {0x9A, 0x0A, 0x01, 0x00, 0x08, 0xB8, 0x09, 0x4C, 0xCD, 0x21, 0xCB},
     emulator::Stop::Ended, 0x21, 0x09},
    // PUSH AX; CALL 0800:010Eh; MOV AX,SP; MOV AH,4Ch; INT 21h; NOP; NOP; RETF 2: the pushed word
    // released, SP is back at FFFEh (exit code its low byte).
    {"AFarReturnReleasesItsCount",
     {0x50, 0x9A, 0x0E, 0x01, 0x00, 0x08, 0x89, 0xE0, 0xB4, 0x4C, 0xCD, 0x21, 0x90, 0x90, 0xCA, 0x02, 0x00},
     emulator::Stop::Ended, 0x21, 0xFE},
    // CALL 0800:0000010Dh and RETF with 32-bit operands: EIP and CS as doublewords.
    {"AFarReturnWith32BitOperands",
     {0x66, 0x9A, 0x0D, 0x01, 0x00, 0x00, 0x00, 0x08, 0xB8, 0x0B, 0x4C, 0xCD, 0x21, 0x66, 0xCB},
     emulator::Stop::Ended, 0x21, 0x0B},
    // PUSH DWORD 0800h; PUSH DWORD 00010100h; o32 RETF: EIP past FFFFh, which a
    // real-mode 386 refuses as it refuses it to IRET and a far JMP.
    {"AFarReturnToAnOffsetPastFFFFh",
     {0x66, 0x68, 0x00, 0x08, 0x00, 0x00, 0x66, 0x68, 0x00, 0x01, 0x01, 0x00, 0x66, 0xCB},
     emulator::Stop::CpuFault, 0x0D, std::nullopt,
     "CPU exception 0Dh: the far return at 0800:010C goes past the end of its segment"},
    // MOV SP,0FFFFh; RETF: IP would be the word at SS:FFFF.
    {"AFarReturnPastTheEndOfTheStackIsAStackFault", {0xBC, 0xFF, 0xFF, 0xCB}, emulator::Stop::CpuFault, 0x0C,
     std::nullopt, "CPU exception 0Ch: the instruction at 0800:0103 reads past the end of the stack segment"},
    // Unicorn stops on INT 06h as on an invalid opcode.
    {"Int06hIsASoftwareInterrupt", {0xCD, 0x06}, emulator::Stop::UnexpectedInterrupt, 0x06, std::nullopt,
     "INT 06h with AX=0000h has no service, at 0800:0100"},
    {"Int06hAfterAPrefixIsASoftwareInterrupt", {0x90, 0x2E, 0xCD, 0x06}, emulator::Stop::UnexpectedInterrupt, 0x06,
     std::nullopt, "INT 06h with AX=0000h has no service, at 0800:0101"},
    {"AnInvalidOpcodeIsNotInt06h", {0x90, 0x0F, 0x0B}, emulator::Stop::CpuFault, 0x06, std::nullopt,
     "invalid instruction at 0800:0101"},
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, AreReportedAsWhatTheyAre) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Options options;
  options.instructionBudget = 40000;
  emulator::Outcome outcome = emulator::Run(machine, GetParam().program, options);
  EXPECT_EQ(outcome.stop, GetParam().stop) << outcome.detail;
  if (GetParam().stop != emulator::Stop::BudgetExhausted && GetParam().stop != emulator::Stop::StoppedWithoutEnd) {
    EXPECT_EQ(outcome.vector, GetParam().vector);
  }
  EXPECT_EQ(outcome.exitCode, GetParam().exitCode);
  if (GetParam().detail) EXPECT_EQ(outcome.detail, GetParam().detail);
  if (GetParam().stop == emulator::Stop::BudgetExhausted) {
    EXPECT_EQ(outcome.instructions, 40000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Stops, ::testing::ValuesIn(StopCases), CaseName<StopCase>);

TEST(ComLoading, EntersAtPsp100hWithAllSegmentsOnThePspAndAZeroWordOnTheStack) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.physWriteWord(sim::Machine::linear(Psp, 0xFFFE), 0x1234);
  emulator::Outcome outcome = emulator::Run(machine, EndWithSeven);
  ASSERT_TRUE(outcome.entry.has_value());
  EXPECT_EQ(outcome.entry->cs, Psp);
  EXPECT_EQ(outcome.entry->ds, Psp);
  EXPECT_EQ(outcome.entry->ss, Psp);
  EXPECT_EQ(outcome.entry->ip, 0x100);
  EXPECT_EQ(outcome.entry->sp, 0xFFFE);
  EXPECT_EQ(machine.physReadWord(sim::Machine::linear(Psp, 0xFFFE)), 0);
  EXPECT_EQ(machine.physReadByte(sim::Machine::linear(Psp, 0x100)), 0xB8);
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
  EXPECT_EQ(machine.physReadWord(sim::Machine::linear(0x0810, 1)), 0x0810);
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

TEST(MemoryHooks, AWritePastTheEndOfItsSegmentIsNotMade) {
  // MOV AX,0E741h; MOV EBX,000B0000h; MOV [EBX],AX; MOV AX,4C00h; INT 21h: DS:EBX is B800:0000, which
  // a 386 does not reach from DS=0800h (nor from any other segment register, each 0800h or 0).
  Bytes program = {0xB8, 0x41, 0xE7, 0x66, 0xBB, 0x00, 0x00, 0x0B, 0x00,
                   0x67, 0x89, 0x03, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Outcome outcome = emulator::Run(machine, program);
  EXPECT_EQ(outcome.stop, emulator::Stop::CpuFault) << outcome.detail;
  EXPECT_EQ(outcome.vector, 0x0D);
  EXPECT_EQ(outcome.ip, 0x109);
  EXPECT_EQ(outcome.instructions, 3u);
  // The screen of mode 3 after the BIOS set it: blanks in light grey on black.
  EXPECT_EQ(machine.physReadWord(0xB8000), 0x0720);
  EXPECT_TRUE(machine.record().only(sim::Event::Kind::VideoWrite).empty());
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
  EXPECT_EQ(machine.physReadByte(0xB8001), 0x1E);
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

// What a service throws stops the run instead of unwinding through the CPU
// library: only the key wait that nobody answers is the program's end; any
// other exception is a failure of dosrun's own code.
struct ThrownCase {
  const char* name;
  std::function<int()> keyboard;  // the source of keys, which throws
  emulator::Stop stop;
  std::string detail;
};

const ThrownCase ThrownCases[] = {
    {"AKeyWaitNobodyAnswers", []() -> int { throw sim::UnansweredKeyWait(); }, emulator::Stop::StoppedWithoutEnd,
     "the program waits for a key that nobody types"},
    {"AnErrorOfOurs", []() -> int { throw std::runtime_error("the keyboard is gone"); },
     emulator::Stop::InternalError, "the emulation failed in dosrun's own code: the keyboard is gone"},
    {"MemoryRunningOut", []() -> int { throw std::bad_alloc(); }, emulator::Stop::InternalError,
     "the emulation failed in dosrun's own code: std::bad_alloc"},
    {"SomethingThatIsNoException", []() -> int { throw 42; }, emulator::Stop::InternalError,
     "the emulation failed in dosrun's own code: an exception of no known type"},
};

void PrintTo(const ThrownCase& c, std::ostream* os) { *os << c.name; }

class ThrownByAService : public ::testing::TestWithParam<ThrownCase> {};

TEST_P(ThrownByAService, StopsTheRunAsWhatItIs) {
  // MOV AH,06h; MOV DL,0FFh; INT 21h; MOV AX,4C00h; INT 21h
  Bytes program = {0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardInput().connect(GetParam().keyboard);
  emulator::Outcome outcome = emulator::Run(machine, program);
  EXPECT_EQ(outcome.stop, GetParam().stop);
  EXPECT_EQ(outcome.detail, GetParam().detail);
  EXPECT_EQ(outcome.instructions, 3u);
  EXPECT_FALSE(outcome.exitCode.has_value());
}

INSTANTIATE_TEST_SUITE_P(InterruptCalls, ThrownByAService, ::testing::ValuesIn(ThrownCases), CaseName<ThrownCase>);

TEST(Limits, AnEndlessLoopStopsAtTheTimeLimitWithAnyBudget) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Options options;
  options.instructionBudget = 1'000'000'000'000;
  // The limit counts from the start of the session, the CPU's setting up
  // included: a second leaves a busy machine time to start the loop.
  options.timeLimit = std::chrono::seconds(1);
  emulator::Outcome outcome = emulator::Run(machine, {0xEB, 0xFE}, options);
  EXPECT_EQ(outcome.stop, emulator::Stop::TimeLimit) << outcome.detail;
  EXPECT_GT(outcome.instructions, 0u);
  EXPECT_EQ(outcome.cs, Psp);
  EXPECT_EQ(outcome.ip, 0x100);
}

TEST(Limits, ProgressNamesTheInstructionsStartedAndTheLast) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Progress progress;
  emulator::Options options;
  options.progress = &progress;
  emulator::Outcome outcome = emulator::Run(machine, EndWithSeven, options);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(progress.instructions, 2u);
  EXPECT_EQ(progress.address, sim::Machine::linear(Psp, 0x103));  // the INT 21h
}

TEST(Limits, ARecordLimitedToNothingCountsWhatItDrops) {
  // The program of MemoryHooks above: CLI, two video writes, STI, a video
  // write and function 4Ch make six events, and none is kept.
  Bytes program = {0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0xFA, 0x26, 0xC7, 0x06, 0x00, 0x00, 0x41, 0x1E,
                   0xFB, 0x26, 0xC6, 0x06, 0x02, 0x00, 0x42, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.record().limitTo(0);
  emulator::Outcome outcome = emulator::Run(machine, program);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_TRUE(machine.record().events().empty());
  EXPECT_EQ(machine.record().dropped(), 6u);
  EXPECT_EQ(machine.physReadByte(0xB8002), 0x42);
}

TEST(Limits, StandardOutputKeepsWhatItMayAndPassesEverythingOn) {
  // MOV AH,40h; MOV BX,1; MOV CX,5; MOV DX,0112h; INT 21h; MOV AX,4C00h; INT 21h; "HELLO"
  Bytes program = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x05, 0x00, 0xBA, 0x12, 0x01,
                   0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 'H', 'E', 'L', 'L', 'O'};
  sim::Machine machine(sim::machines::VgaAnalogColour());
  std::string passedOn;
  machine.standardOutput().connect([&](const char* data, size_t length) { passedOn.append(data, length); });
  machine.standardOutput().keepAtMost(3);
  emulator::Outcome outcome = emulator::Run(machine, program);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(passedOn, "HELLO");
  EXPECT_EQ(machine.standardOutput().bytes(), "HEL");
  EXPECT_EQ(machine.standardOutput().dropped(), 2u);
}

// Every call the runner makes into the CPU library, made to fail: the run
// ends as the emulation's own failure (dosrun's exit status 107), with the
// call and the library's words for it, never as a fault of the program.
class FailingCalls : public ::testing::TestWithParam<const char*> {};

// Fails the CPU library's call of one name, wherever the runner makes it.
struct FailingCall : emulator::RunHooks {
  explicit FailingCall(std::string name) : name(std::move(name)) {}
  bool failsCall(const char* call) override { return name == call; }
  std::string name;
};

TEST_P(FailingCalls, EndTheRunAsAnInternalError) {
  // MOV [0200h],AL; MOV AX,4C07h; INT 21h: a write, a DOS call and an end.
  Bytes program = {0xA2, 0x00, 0x02, 0xB8, 0x07, 0x4C, 0xCD, 0x21};
  sim::Machine machine(sim::machines::VgaAnalogColour());
  FailingCall failing(GetParam());
  emulator::Outcome outcome = emulator::Run(machine, program, {}, &failing);
  EXPECT_EQ(outcome.stop, emulator::Stop::InternalError);
  EXPECT_EQ(outcome.detail, std::string(GetParam()) + ": No memory available or memory not present (UC_ERR_NOMEM)");
}

INSTANTIATE_TEST_SUITE_P(Unicorn, FailingCalls,
                         ::testing::Values("uc_open", "uc_mem_map_ptr", "uc_hook_add", "uc_reg_write", "uc_reg_read",
                                           "uc_reg_read_batch", "uc_ctl_exits_enable", "uc_ctl_set_exits",
                                           "uc_emu_start", "uc_emu_stop", "uc_ctl_remove_cache", "uc_close"),
                         [](const auto& info) { return std::string(info.param); });

TEST(FailingCalls, AreNotMadeWhenNoneIsNamed) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  FailingCall failing("uc_none");
  emulator::Outcome outcome = emulator::Run(machine, {0xA2, 0x00, 0x02, 0xB8, 0x07, 0x4C, 0xCD, 0x21}, {}, &failing);
  EXPECT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(outcome.exitCode, std::optional<uint8_t>(7));
}

}  // namespace
