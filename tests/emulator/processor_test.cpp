// The processors the runner models, on small hand-assembled COM programs:
// FLAGS bits 12-15 as each one's PUSHF stores them, each instruction an
// older processor does not have ending the run at its place, and what each
// does at the end of a segment.
#include <gtest/gtest.h>

#include <string>

#include "emulator/processor.h"
#include "emulator/runner.h"
#include "sim/machines.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using emulator::Processor;

using Bytes = std::vector<uint8_t>;

const Processor AllProcessors[] = {Processor::I8086, Processor::I80186, Processor::I80286, Processor::I80386};

emulator::Outcome RunOn(Processor processor, sim::Machine& machine, const Bytes& program) {
  emulator::Options options;
  options.instructionBudget = 10000;
  options.processor = processor;
  return emulator::Run(machine, program, options);
}

emulator::Outcome RunOn(Processor processor, const Bytes& program) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  return RunOn(processor, machine, program);
}

TEST(ProcessorNames, AreTheOnesDosrunTakes) {
  EXPECT_EQ(emulator::ProcessorNamed("8086"), Processor::I8086);
  EXPECT_EQ(emulator::ProcessorNamed("186"), Processor::I80186);
  EXPECT_EQ(emulator::ProcessorNamed("286"), Processor::I80286);
  EXPECT_EQ(emulator::ProcessorNamed("386"), Processor::I80386);
  for (const char* other : {"", "80386", "486", "86", "386 "}) {
    EXPECT_FALSE(emulator::ProcessorNamed(other).has_value()) << other;
  }
}

// The classic test of the processor, with 8086 instructions only: exit code 1
// for an 8086 or 80186, 2 for an 80286, 3 for a 386.
//   PUSHF; POP AX; AND AX,0FFFh; PUSH AX; POPF     bits 12-15 cleared...
//   PUSHF; POP AX; AND AX,0F000h; CMP AX,0F000h    ...read back as ones?
//   JE 0127h
//   MOV AX,0F000h; PUSH AX; POPF                   bits 12-15 set...
//   PUSHF; POP AX; AND AX,0F000h; JZ 0122h         ...read back as zeros?
//   MOV AX,4C03h; INT 21h
//   0122: MOV AX,4C02h; INT 21h
//   0127: MOV AX,4C01h; INT 21h
const Bytes ClassicDetection = {0x9C, 0x58, 0x25, 0xFF, 0x0F, 0x50, 0x9D, 0x9C, 0x58, 0x25, 0x00, 0xF0,
                                0x3D, 0x00, 0xF0, 0x74, 0x16, 0xB8, 0x00, 0xF0, 0x50, 0x9D, 0x9C, 0x58,
                                0x25, 0x00, 0xF0, 0x74, 0x05, 0xB8, 0x03, 0x4C, 0xCD, 0x21, 0xB8, 0x02,
                                0x4C, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};

// MOV AX,hh00h; PUSH AX; POPF; CS: PUSHF; POP AX; MOV AL,AH; MOV AH,4Ch;
// INT 21h: FLAGS written with `high` as its upper byte, pushed (through a
// segment override) and ended with as exit code the upper byte read back.
Bytes PushedUpperByte(uint8_t high) {
  return {0xB8, 0x00, high, 0x50, 0x9D, 0x2E, 0x9C, 0x58, 0x88, 0xE0, 0xB4, 0x4C, 0xCD, 0x21};
}

struct FlagsCase {
  const char* name;
  Processor processor;
  uint8_t detected;  // exit code of the classic detection
  uint8_t pushedAfterZeros, pushedAfter72h, pushedAfterF2h;  // upper byte of FLAGS read back
};

// The upper byte holds bits 8-15; 02h is IF. Bits 12-15: ones on an 8086 and
// an 80186, zeros on an 80286 in real mode, 12-14 as written and 15 zero on a 386.
const FlagsCase FlagsCases[] = {
    {"On8086", Processor::I8086, 1, 0xF2, 0xF2, 0xF2},
    {"On80186", Processor::I80186, 1, 0xF2, 0xF2, 0xF2},
    {"On80286", Processor::I80286, 2, 0x02, 0x02, 0x02},
    {"On386", Processor::I80386, 3, 0x02, 0x72, 0x72},
};

class Flags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(Flags, TheClassicDetectionTellsTheProcessor) {
  emulator::Outcome outcome = RunOn(GetParam().processor, ClassicDetection);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(outcome.exitCode, GetParam().detected);
}

TEST_P(Flags, PushfStoresBits12To15AsTheProcessorDoes) {
  const FlagsCase& c = GetParam();
  for (auto [written, pushed] : {std::pair<uint8_t, uint8_t>{0x02, c.pushedAfterZeros},
                                 {0x72, c.pushedAfter72h},
                                 {0xF2, c.pushedAfterF2h}}) {
    emulator::Outcome outcome = RunOn(c.processor, PushedUpperByte(written));
    ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
    EXPECT_EQ(outcome.exitCode, pushed) << "upper byte written " << int(written);
  }
}

// MOV AX,7200h; PUSH AX; POPF; MOV AX,0B800h; MOV SS,AX; MOV SP,0004h;
// PUSHF; MOV AX,4C00h; INT 21h: FLAGS pushed into video memory.
const Bytes PushIntoVideoMemory = {0xB8, 0x00, 0x72, 0x50, 0x9D, 0xB8, 0x00, 0xB8, 0x8E, 0xD0,
                                   0xBC, 0x04, 0x00, 0x9C, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

TEST_P(Flags, TheMachineSeesTheWordThePushStores) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Outcome outcome = RunOn(GetParam().processor, machine, PushIntoVideoMemory);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(machine.physReadByte(0xB8002), 0x02);  // bit 1 reads as one
  EXPECT_EQ(machine.physReadByte(0xB8003), GetParam().pushedAfter72h);
  std::vector<std::pair<uint32_t, uint8_t>> writes;
  for (const sim::Event& e : machine.record().events()) {
    if (e.kind == sim::Event::Kind::VideoWrite) writes.emplace_back(e.address, e.value);
  }
  std::vector<std::pair<uint32_t, uint8_t>> expected = {{0xB8002, 0x02}, {0xB8003, GetParam().pushedAfter72h}};
  EXPECT_EQ(writes, expected);
}

// MOV AX,7200h; PUSH AX; POPF; MOV SP,1001h; PUSHF; MOV BX,[0FFFh];
// MOV AL,BH; MOV AH,4Ch; INT 21h: the word pushed at 0800:0FFF straddles
// two 4 KiB pages of memory.
const Bytes PushAcrossAPage = {0xB8, 0x00, 0x72, 0x50, 0x9D, 0xBC, 0x01, 0x10, 0x9C, 0x8B,
                               0x1E, 0xFF, 0x0F, 0x88, 0xF8, 0xB4, 0x4C, 0xCD, 0x21};

TEST_P(Flags, AWordPushedAcrossAPageIsStoredAsTheProcessorDoes) {
  emulator::Outcome outcome = RunOn(GetParam().processor, PushAcrossAPage);
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(outcome.exitCode, GetParam().pushedAfter72h);
}

INSTANTIATE_TEST_SUITE_P(Processors, Flags, ::testing::ValuesIn(FlagsCases), CaseName<FlagsCase>);

// One instruction after a few that every processor has, then MOV AX,4C00h;
// INT 21h and any data. On a processor without it the run ends there.
struct InstructionCase {
  const char* name;
  Bytes setup;        // from 0100h
  Bytes instruction;  // right after
  Bytes data;         // after the end
  Processor first;    // the first processor that has it
  const char* detail; // on one that does not
};

const InstructionCase InstructionCases[] = {
    // The 80186's additions.
    {"PushAll", {}, {0x60}, {}, Processor::I80186, "invalid instruction: PUSHA (60h) at 0800:0100"},
    {"PopAll", {}, {0x61}, {}, Processor::I80186, "invalid instruction: POPA (61h) at 0800:0100"},
    // MOV BX,010Ah; BOUND AX,[BX] with the bounds 0 and 7FFFh.
    {"Bound", {0xBB, 0x0A, 0x01}, {0x62, 0x07}, {0x00, 0x00, 0xFF, 0x7F}, Processor::I80186,
     "invalid instruction: BOUND (62h) at 0800:0103"},
    {"PushWordImmediate", {}, {0x68, 0x34, 0x12}, {}, Processor::I80186,
     "invalid instruction: PUSH immediate (68h, 6Ah) at 0800:0100"},
    {"PushByteImmediate", {}, {0x6A, 0x05}, {}, Processor::I80186,
     "invalid instruction: PUSH immediate (68h, 6Ah) at 0800:0100"},
    {"MultiplyByWordImmediate", {}, {0x69, 0xC0, 0x00, 0x03}, {}, Processor::I80186,
     "invalid instruction: IMUL immediate (69h, 6Bh) at 0800:0100"},
    {"MultiplyByByteImmediate", {}, {0x6B, 0xC0, 0x03}, {}, Processor::I80186,
     "invalid instruction: IMUL immediate (69h, 6Bh) at 0800:0100"},
    // MOV DX,03DAh; MOV DI,0200h: the status port of the VGA, into free memory.
    {"InputStringOfBytes", {0xBA, 0xDA, 0x03, 0xBF, 0x00, 0x02}, {0x6C}, {}, Processor::I80186,
     "invalid instruction: INS (6Ch, 6Dh) at 0800:0106"},
    {"InputStringOfWords", {0xBA, 0xDA, 0x03, 0xBF, 0x00, 0x02}, {0x6D}, {}, Processor::I80186,
     "invalid instruction: INS (6Ch, 6Dh) at 0800:0106"},
    {"OutputStringOfBytes", {0xBA, 0xDA, 0x03}, {0x6E}, {}, Processor::I80186,
     "invalid instruction: OUTS (6Eh, 6Fh) at 0800:0103"},
    {"OutputStringOfWords", {0xBA, 0xDA, 0x03}, {0x6F}, {}, Processor::I80186,
     "invalid instruction: OUTS (6Eh, 6Fh) at 0800:0103"},
    {"ShiftByteByImmediate", {}, {0xC0, 0xE0, 0x02}, {}, Processor::I80186,
     "invalid instruction: shift or rotate by an immediate (C0h, C1h) at 0800:0100"},
    {"ShiftWordByImmediate", {}, {0xC1, 0xE0, 0x02}, {}, Processor::I80186,
     "invalid instruction: shift or rotate by an immediate (C0h, C1h) at 0800:0100"},
    {"Enter", {}, {0xC8, 0x04, 0x00, 0x00}, {}, Processor::I80186, "invalid instruction: ENTER (C8h) at 0800:0100"},
    {"Leave", {}, {0xC9}, {}, Processor::I80186, "invalid instruction: LEAVE (C9h) at 0800:0100"},
    // The 80286's two-byte opcodes of real mode: SMSW AX, CLTS.
    {"StoreMachineStatusWord", {}, {0x0F, 0x01, 0xE0}, {}, Processor::I80286,
     "invalid instruction: two-byte opcode (0Fh) at 0800:0100"},
    {"ClearTaskSwitched", {}, {0x0F, 0x06}, {}, Processor::I80286,
     "invalid instruction: two-byte opcode (0Fh) at 0800:0100"},
    // The 386's: 32-bit operands and addresses, FS and GS, and its two-byte opcodes.
    {"OperandSize", {}, {0x66, 0x90}, {}, Processor::I80386,
     "invalid instruction: operand-size prefix (66h) at 0800:0100"},
    {"OperandSizeAfterASegmentOverride", {0x90}, {0x2E, 0x66, 0x90}, {}, Processor::I80386,
     "invalid instruction: operand-size prefix (66h) at 0800:0101"},
    // LEA AX,[EAX]
    {"AddressSize", {}, {0x67, 0x8D, 0x00}, {}, Processor::I80386,
     "invalid instruction: address-size prefix (67h) at 0800:0100"},
    // MOV AL,FS:[BX]
    {"FsOverride", {}, {0x64, 0x8A, 0x07}, {}, Processor::I80386,
     "invalid instruction: FS segment override (64h) at 0800:0100"},
    {"GsOverride", {}, {0x65, 0x8A, 0x07}, {}, Processor::I80386,
     "invalid instruction: GS segment override (65h) at 0800:0100"},
    // MOVZX AX,AL
    {"MoveWithZeroExtension", {0x90, 0x90}, {0x0F, 0xB6, 0xC0}, {}, Processor::I80386,
     "invalid instruction: two-byte opcode (0Fh) at 0800:0102"},
    // REP MOVZX AX,AL: the opcode past a prefix every processor has.
    {"TwoByteOpcodeAfterRep", {}, {0xF3, 0x0F, 0xB6, 0xC0}, {}, Processor::I80386,
     "invalid instruction: two-byte opcode (0Fh) at 0800:0100"},
};

void PrintTo(const InstructionCase& c, std::ostream* os) { *os << c.name; }

class Instructions : public ::testing::TestWithParam<InstructionCase> {
 protected:
  Bytes program() const {
    const InstructionCase& c = GetParam();
    Bytes p = c.setup;
    p.insert(p.end(), c.instruction.begin(), c.instruction.end());
    p.insert(p.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21});
    p.insert(p.end(), c.data.begin(), c.data.end());
    return p;
  }
};

TEST_P(Instructions, EndTheRunAtTheirPlaceOnAProcessorWithoutThem) {
  const InstructionCase& c = GetParam();
  for (Processor processor : AllProcessors) {
    if (processor >= c.first) continue;
    SCOPED_TRACE(emulator::ProcessorName(processor));
    emulator::Outcome outcome = RunOn(processor, program());
    EXPECT_EQ(outcome.stop, emulator::Stop::CpuFault) << outcome.detail;
    EXPECT_EQ(outcome.vector, 0x06);
    EXPECT_EQ(outcome.detail, c.detail);
    EXPECT_EQ(outcome.cs, 0x0800);
    EXPECT_EQ(outcome.ip, 0x0100 + c.setup.size());
    EXPECT_FALSE(outcome.exitCode.has_value());
  }
}

TEST_P(Instructions, RunOnTheProcessorsThatHaveThem) {
  for (Processor processor : AllProcessors) {
    if (processor < GetParam().first) continue;
    SCOPED_TRACE(emulator::ProcessorName(processor));
    emulator::Outcome outcome = RunOn(processor, program());
    EXPECT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
    EXPECT_EQ(outcome.exitCode, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Instructions, ::testing::ValuesIn(InstructionCases), CaseName<InstructionCase>);

// A COM program that reaches past offset FFFFh of segment 2000h (or 2001h):
// on an 8086 and an 80186 the offset wraps to 0000h of the same segment, so
// a word at offset FFFFh is the bytes at 2000:FFFF (2FFFFh) and 2000:0000
// (20000h), and code runs on from 2000:FFFF at 2000:0000; 3000:0000
// (30000h), the linear address past the segment's end, is left as it was.
// An 80286 and a 386 raise exception 0Dh (0Ch through SS) instead.
struct SegmentEndCase {
  const char* name;
  Bytes program;
  std::vector<std::pair<uint32_t, uint8_t>> seeded;    // into memory before the run
  std::vector<std::pair<uint32_t, uint8_t>> on8086;    // in memory after it ends on an 8086
  uint8_t vector;                                      // the exception of an 80286 or a 386
  const char* detail;                                  // its words
};

const SegmentEndCase SegmentEndCases[] = {
    // MOV AX,2000h; MOV DS,AX; MOV AX,0BBAAh; MOV [0FFFFh],AX; MOV AX,4C00h; INT 21h
    {"WordStoredAtOffsetFFFFh",
     {0xB8, 0x00, 0x20, 0x8E, 0xD8, 0xB8, 0xAA, 0xBB, 0xA3, 0xFF, 0xFF, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     {{0x2FFFF, 0x44}, {0x20000, 0x11}, {0x30000, 0x99}},
     {{0x2FFFF, 0xAA}, {0x20000, 0xBB}, {0x30000, 0x99}},
     0x0D, "CPU exception 0Dh: the instruction at 0800:0108 writes past the end of its segment"},
    // MOV AX,2001h; MOV DS,AX; MOV BX,[0FFFFh]; MOV [0010h],BX; MOV AX,4C00h; INT 21h: in a
    // segment that does not begin a 4 KiB page, the word read does not straddle two.
    {"WordLoadedFromOffsetFFFFh",
     {0xB8, 0x01, 0x20, 0x8E, 0xD8, 0x8B, 0x1E, 0xFF, 0xFF, 0x89, 0x1E, 0x10, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     {{0x3000F, 0x44}, {0x20010, 0x11}, {0x30010, 0x99}},
     {{0x20020, 0x44}, {0x20021, 0x11}, {0x30010, 0x99}},
     0x0D, "CPU exception 0Dh: the instruction at 0800:0105 reads past the end of its segment"},
    // MOV AX,2000h; MOV SS,AX; MOV SP,0001h; MOV AX,0BBAAh; PUSH AX; MOV AX,4C00h; INT 21h:
    // SP goes to FFFFh.
    {"WordPushedAtSpFFFFh",
     {0xB8, 0x00, 0x20, 0x8E, 0xD0, 0xBC, 0x01, 0x00, 0xB8, 0xAA, 0xBB, 0x50, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     {{0x2FFFF, 0x44}, {0x20000, 0x11}, {0x30000, 0x99}},
     {{0x2FFFF, 0xAA}, {0x20000, 0xBB}, {0x30000, 0x99}},
     0x0C, "CPU exception 0Ch: the instruction at 0800:010B writes past the end of the stack segment"},
    // MOV AX,2000h; MOV SS,AX; MOV SP,0001h; PUSHF; MOV AX,4C00h; INT 21h: FLAGS (IF and bit 1
    // set) with bits 12-15 as an 8086 pushes them.
    {"FlagsPushedAtSpFFFFh",
     {0xB8, 0x00, 0x20, 0x8E, 0xD0, 0xBC, 0x01, 0x00, 0x9C, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     {{0x2FFFF, 0x44}, {0x20000, 0x11}, {0x30000, 0x99}},
     {{0x2FFFF, 0x02}, {0x20000, 0xF2}, {0x30000, 0x99}},
     0x0C, "CPU exception 0Ch: the instruction at 0800:0108 writes past the end of the stack segment"},
    // MOV AX,2000h; MOV SS,AX; MOV DS,AX; MOV SP,0FFFFh; POP BX; MOV [0010h],BX; MOV [0012h],SP;
    // MOV AX,4C00h; INT 21h: the word popped, and SP past it at 0001h.
    {"WordPoppedAtSpFFFFh",
     {0xB8, 0x00, 0x20, 0x8E, 0xD0, 0x8E, 0xD8, 0xBC, 0xFF, 0xFF, 0x5B, 0x89, 0x1E, 0x10, 0x00, 0x89, 0x26, 0x12,
      0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     {{0x2FFFF, 0x44}, {0x20000, 0x11}, {0x30000, 0x99}},
     {{0x20010, 0x44}, {0x20011, 0x11}, {0x20012, 0x01}, {0x20013, 0x00}, {0x30000, 0x99}},
     0x0C, "CPU exception 0Ch: the instruction at 0800:010A reads past the end of the stack segment"},
    // MOV AX,2000h; MOV SS,AX; MOV SP,0FFFFh; RETF; MOV AX,4C01h; INT 21h; MOV AX,SS; MOV DS,AX;
    // MOV [0010h],SP; MOV AX,4C00h; INT 21h: IP (010Eh) from 2000:FFFF and 2000:0000, CS (0800h)
    // from 2000:0001, and SP on past them at 0003h.
    {"FarReturnAtSpFFFFh",
     {0xB8, 0x00, 0x20, 0x8E, 0xD0, 0xBC, 0xFF, 0xFF, 0xCB, 0xB8, 0x01, 0x4C, 0xCD, 0x21, 0x8C, 0xD0, 0x8E, 0xD8,
      0x89, 0x26, 0x10, 0x00, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
     {{0x2FFFF, 0x0E}, {0x20000, 0x01}, {0x20001, 0x00}, {0x20002, 0x08}, {0x30000, 0x99}},
     {{0x20010, 0x03}, {0x20011, 0x00}, {0x30000, 0x99}},
     0x0C, "CPU exception 0Ch: the instruction at 0800:0108 reads past the end of the stack segment"},
    // MOV AX,2000h; MOV DS,AX; LES BX,[0FFFEh]; MOV [0010h],BX; MOV [0012h],ES; MOV AX,4C00h;
    // INT 21h: the far pointer's segment word from offset 0000h.
    {"FarPointerLoadedFromOffsetFFFEh",
     {0xB8, 0x00, 0x20, 0x8E, 0xD8, 0xC4, 0x1E, 0xFE, 0xFF, 0x89, 0x1E, 0x10, 0x00, 0x8C, 0x06, 0x12, 0x00, 0xB8,
      0x00, 0x4C, 0xCD, 0x21},
     {{0x2FFFE, 0x33}, {0x2FFFF, 0x44}, {0x20000, 0x11}, {0x20001, 0x22}, {0x30000, 0x99}, {0x30001, 0x88}},
     {{0x20010, 0x33}, {0x20011, 0x44}, {0x20012, 0x11}, {0x20013, 0x22}, {0x30000, 0x99}, {0x30001, 0x88}},
     0x0D, "CPU exception 0Dh: the instruction at 0800:0105 reads past the end of its segment"},
    // MOV AX,2000h; MOV DS,AX; MOV ES,AX; MOV SI,0FFFDh; MOV DI,0100h; MOV CX,3; REP MOVSW;
    // MOV AX,4C00h; INT 21h: the words at FFFDh, FFFFh and 0001h.
    {"StringOfWordsAcrossOffsetFFFFh",
     {0xB8, 0x00, 0x20, 0x8E, 0xD8, 0x8E, 0xC0, 0xBE, 0xFD, 0xFF, 0xBF, 0x00, 0x01, 0xB9, 0x03, 0x00, 0xF3, 0xA5,
      0xB8, 0x00, 0x4C, 0xCD, 0x21},
     {{0x2FFFD, 0xAA}, {0x2FFFE, 0xBB}, {0x2FFFF, 0xCC}, {0x20000, 0x11}, {0x20001, 0x22}, {0x20002, 0x33},
      {0x30000, 0x99}},
     {{0x20100, 0xAA}, {0x20101, 0xBB}, {0x20102, 0xCC}, {0x20103, 0x11}, {0x20104, 0x22}, {0x20105, 0x33},
      {0x30000, 0x99}},
     0x0D, "CPU exception 0Dh: the instruction at 0800:0110 reads past the end of its segment"},
    // MOV AX,2000h; MOV DS,AX; JMP 2000:FFFEh, to MOV AX,1144h with the immediate's high byte at
    // 2000:0000, where MOV [0010h],AX; MOV AX,4C00h; INT 21h follow.
    {"InstructionAcrossOffsetFFFFh",
     {0xB8, 0x00, 0x20, 0x8E, 0xD8, 0xEA, 0xFE, 0xFF, 0x00, 0x20},
     {{0x2FFFE, 0xB8}, {0x2FFFF, 0x44}, {0x20000, 0x11}, {0x20001, 0xA3}, {0x20002, 0x10}, {0x20003, 0x00},
      {0x20004, 0xB8}, {0x20005, 0x00}, {0x20006, 0x4C}, {0x20007, 0xCD}, {0x20008, 0x21}, {0x30000, 0x99},
      {0x30001, 0x90}},
     {{0x20010, 0x44}, {0x20011, 0x11}, {0x30000, 0x99}, {0x30001, 0x90}},
     0x0D, "CPU exception 0Dh: the instruction at 2000:FFFE runs past the end of its segment"},
};

class SegmentEnds : public ::testing::TestWithParam<SegmentEndCase> {
 protected:
  emulator::Outcome run(Processor processor, sim::Machine& machine) const {
    for (auto [address, value] : GetParam().seeded) machine.physWriteByte(address, value);
    return RunOn(processor, machine, GetParam().program);
  }
};

TEST_P(SegmentEnds, WrapToTheSegmentsStartOnAn8086AndAn80186) {
  for (Processor processor : {Processor::I8086, Processor::I80186}) {
    SCOPED_TRACE(emulator::ProcessorName(processor));
    sim::Machine machine(sim::machines::VgaAnalogColour());
    emulator::Outcome outcome = run(processor, machine);
    ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
    EXPECT_EQ(outcome.exitCode, 0);
    for (auto [address, value] : GetParam().on8086) {
      EXPECT_EQ(machine.physReadByte(address), value) << "at " << std::hex << address;
    }
  }
}

TEST_P(SegmentEnds, AreAFaultOnAn80286AndA386) {
  for (Processor processor : {Processor::I80286, Processor::I80386}) {
    SCOPED_TRACE(emulator::ProcessorName(processor));
    sim::Machine machine(sim::machines::VgaAnalogColour());
    emulator::Outcome outcome = run(processor, machine);
    EXPECT_EQ(outcome.stop, emulator::Stop::CpuFault);
    EXPECT_EQ(outcome.vector, GetParam().vector);
    EXPECT_EQ(outcome.detail, GetParam().detail);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SegmentEnds, ::testing::ValuesIn(SegmentEndCases), CaseName<SegmentEndCase>);

// XOR AX,AX; MOV DS,AX; MOV AX,0BBAAh; MOV [0FFFFh],AX; MOV AX,4C00h; INT 21h: the word's
// second byte goes to 0000:0000, in the interrupt vector table, and the machine sees it there.
TEST(OlderProcessors, TheMachineSeesAWrappedWriteWhereAn8086MakesIt) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Outcome outcome =
      RunOn(Processor::I8086, machine, {0x31, 0xC0, 0x8E, 0xD8, 0xB8, 0xAA, 0xBB, 0xA3, 0xFF, 0xFF, 0xB8, 0x00, 0x4C,
                                        0xCD, 0x21});
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(machine.physReadByte(0x0FFFF), 0xAA);
  EXPECT_EQ(machine.physReadByte(0x00000), 0xBB);
  std::vector<std::pair<uint32_t, uint8_t>> writes;
  for (const sim::Event& e : machine.record().events()) {
    if (e.kind == sim::Event::Kind::LowMemoryWrite) writes.emplace_back(e.address, e.value);
  }
  std::vector<std::pair<uint32_t, uint8_t>> expected = {{0x00000, 0xBB}};
  EXPECT_EQ(writes, expected);
}

// The 8086 would run 0Fh as POP CS; the model takes it as invalid, as on the 80186.
TEST(OlderProcessors, PopCsOfThe8086IsTakenAsAnInvalidInstruction) {
  emulator::Outcome outcome = RunOn(Processor::I8086, {0x0F, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
  EXPECT_EQ(outcome.stop, emulator::Stop::CpuFault);
  EXPECT_EQ(outcome.detail, "invalid instruction: two-byte opcode (0Fh) at 0800:0100");
}

TEST(OlderProcessors, LoadAllOfThe80286IsNotEmulated) {
  emulator::Outcome outcome = RunOn(Processor::I80286, {0x90, 0x0F, 0x05});
  EXPECT_EQ(outcome.stop, emulator::Stop::CpuFault);
  EXPECT_EQ(outcome.vector, 0x00);
  EXPECT_EQ(outcome.detail,
            "an instruction the emulated CPU cannot run: LOADALL (0F 05) at 0800:0101");
  EXPECT_EQ(outcome.instructions, 1u);
}

// SGDT, SIDT, LGDT, LIDT, SMSW, LMSW are 0F 01 /0 to /4 and /6; /5 is no
// instruction and /7 (INVLPG) came with the 486.
TEST(OlderProcessors, The80286HasOnlyItsOwnFormsOf0f01) {
  // SMSW AX; LMSW AX (of the zero AX: real mode stays); /5 and INVLPG on [BX+SI].
  for (auto [modrm, has] : {std::pair<uint8_t, bool>{0xE0, true}, {0xF0, true}, {0x28, false}, {0x38, false}}) {
    emulator::Outcome outcome = RunOn(Processor::I80286, {0x0F, 0x01, modrm, 0xB8, 0x00, 0x4C, 0xCD, 0x21});
    EXPECT_EQ(outcome.stop, has ? emulator::Stop::Ended : emulator::Stop::CpuFault)
        << "ModR/M " << int(modrm) << ": " << outcome.detail;
  }
}

// An instruction cut off by the end of memory is not taken for one the
// processor lacks on the bytes past the end.
TEST(OlderProcessors, OnlyTheBytesThereAreAreRead) {
  const uint8_t prefixes[] = {0x2E, 0x2E};
  EXPECT_EQ(emulator::InstructionLacked(Processor::I8086, emulator::Decode(prefixes, sizeof prefixes)), nullptr);
  const uint8_t twoByte[] = {0x0F};
  EXPECT_NE(emulator::InstructionLacked(Processor::I80286, emulator::Decode(twoByte, sizeof twoByte)), nullptr);
}

TEST(OlderProcessors, AFaultAtTheBudgetsEndIsTheBudgets) {
  emulator::Options options;
  options.instructionBudget = 1;
  options.processor = Processor::I8086;
  sim::Machine machine(sim::machines::VgaAnalogColour());
  emulator::Outcome outcome = emulator::Run(machine, {0x90, 0x60}, options);
  EXPECT_EQ(outcome.stop, emulator::Stop::BudgetExhausted);
  EXPECT_EQ(outcome.instructions, 1u);
}


// LOCK on a 386: only before an instruction that changes its memory operand
// in place (the 80386's reference lists ADD, ADC, AND, OR, SBB, SUB, XOR,
// NOT, NEG, INC, DEC and XCHG to memory, and BT, BTS, BTR, BTC on memory);
// before any other the CPU raises 06h.
struct LockCase {
  const char* name;
  Bytes instruction;  // after MOV BX,0200h: [BX] is free memory
  bool runs;
};

const LockCase LockCases[] = {
    {"AddToMemory", {0xF0, 0x00, 0x07}, true},
    {"SubtractFromMemory", {0xF0, 0x28, 0x07}, true},
    {"OrAnImmediateIntoMemory", {0xF0, 0x83, 0x0F, 0x05}, true},
    {"ExchangeWithMemory", {0xF0, 0x86, 0x07}, true},
    {"IncrementMemory", {0xF0, 0xFE, 0x07}, true},
    {"LockedNotMemory", {0xF0, 0xF7, 0x17}, true},
    {"BitTestAndSetInMemory", {0xF0, 0x0F, 0xAB, 0x07}, true},
    {"BitTestInMemory", {0xF0, 0x0F, 0xA3, 0x07}, true},
    {"MoveToMemory", {0xF0, 0x88, 0x07}, false},
    {"MoveFromMemory", {0xF0, 0x8A, 0x07}, false},
    {"TestMemory", {0xF0, 0x84, 0x07}, false},
    {"AddMemoryToARegister", {0xF0, 0x02, 0x07}, false},
    {"AddAnImmediateToAL", {0xF0, 0x04, 0x05}, false},
    {"ExchangeRegisters", {0xF0, 0x86, 0xD8}, false},
    {"IncrementARegister", {0xF0, 0xFE, 0xC3}, false},
    {"IncrementAWordRegister", {0xF0, 0x40}, false},
    {"CompareAnImmediateWithMemory", {0xF0, 0x80, 0x3F, 0x05}, false},
    {"NoOperation", {0xF0, 0x90}, false},
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class LockOnA386 : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockOnA386, RunsOnlyBeforeAnInstructionThatChangesMemoryInPlace) {
  Bytes program = {0xBB, 0x00, 0x02};
  program.insert(program.end(), GetParam().instruction.begin(), GetParam().instruction.end());
  program.insert(program.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21});
  emulator::Outcome outcome = RunOn(Processor::I80386, program);
  if (GetParam().runs) {
    EXPECT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
    return;
  }
  EXPECT_EQ(outcome.stop, emulator::Stop::CpuFault);
  EXPECT_EQ(outcome.vector, 0x06);
  EXPECT_EQ(outcome.detail,
            "invalid instruction: LOCK with an instruction that does not change a memory operand at 0800:0103");
}

INSTANTIATE_TEST_SUITE_P(Instructions, LockOnA386, ::testing::ValuesIn(LockCases), CaseName<LockCase>);

// The two-byte opcodes of later processors, which unicorn runs, are none of a 386's.
struct LaterOpcodeCase {
  const char* name;
  Bytes instruction;
  uint8_t vector;
  std::string detail;
};

const LaterOpcodeCase LaterOpcodeCases[] = {
    {"SystemCall", {0x0F, 0x05}, 0x06, "invalid instruction: a two-byte opcode the 386 does not have at 0800:0100"},
    {"ProcessorIdentification", {0x0F, 0xA2}, 0x06,
     "invalid instruction: a two-byte opcode the 386 does not have at 0800:0100"},
    {"ExchangeAndAdd", {0x0F, 0xC1, 0xC0}, 0x06,
     "invalid instruction: a two-byte opcode the 386 does not have at 0800:0100"},
    {"LockedExchangeAndAdd", {0xF0, 0x0F, 0xC1, 0x07}, 0x06,
     "invalid instruction: a two-byte opcode the 386 does not have at 0800:0100"},
    {"ByteSwap", {0x0F, 0xC8}, 0x06, "invalid instruction: a two-byte opcode the 386 does not have at 0800:0100"},
    {"ConditionalMove", {0x0F, 0x44, 0xC0}, 0x06,
     "invalid instruction: a two-byte opcode the 386 does not have at 0800:0100"},
    // The 386's own undocumented LOADALL.
    {"LoadAll", {0x0F, 0x07}, 0x00, "an instruction the emulated CPU cannot run: LOADALL (0F 07) at 0800:0100"},
};

void PrintTo(const LaterOpcodeCase& c, std::ostream* os) { *os << c.name; }

class LaterOpcodes : public ::testing::TestWithParam<LaterOpcodeCase> {};

TEST_P(LaterOpcodes, AreNotA386s) {
  Bytes program = GetParam().instruction;
  program.insert(program.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21});
  emulator::Outcome outcome = RunOn(Processor::I80386, program);
  EXPECT_EQ(outcome.stop, emulator::Stop::CpuFault) << outcome.detail;
  EXPECT_EQ(outcome.vector, GetParam().vector);
  EXPECT_EQ(outcome.detail, GetParam().detail);
  EXPECT_EQ(outcome.instructions, 0u);
}

INSTANTIATE_TEST_SUITE_P(Instructions, LaterOpcodes, ::testing::ValuesIn(LaterOpcodeCases),
                         CaseName<LaterOpcodeCase>);

}  // namespace
