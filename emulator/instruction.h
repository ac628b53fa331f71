// An x86 instruction in real mode as far as the session, the processor model
// and the guard against untranslatable code must know it, decoded once from
// the bytes in memory: its prefixes, its opcode and the bytes after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace emulator {

// A real-mode instruction is at most 15 bytes long, prefixes included.
constexpr uint32_t LongestInstruction = 15;

constexpr uint8_t TwoByteOpcode = 0x0F;

bool IsPrefix(uint8_t byte);

// The segment registers in the order of their number in an instruction (the
// reg field of MOV Sreg).
enum class SegmentRegister : uint8_t { Es, Cs, Ss, Ds, Fs, Gs };
constexpr int SegmentRegisterCount = 6;

// What the prefixes of an instruction say.
struct Prefixes {
  size_t length = 0;            // bytes of prefixes before the opcode
  bool segmentOverride = false;
  SegmentRegister segment = SegmentRegister::Ds;  // the override's, when there is one (the last counts)
  bool operand32 = false;       // 66h: 32-bit operands in 16-bit code
  bool address32 = false;       // 67h: 32-bit addressing in 16-bit code
  bool lock = false;            // F0h
  // The first prefix that is FS (64h), GS (65h), 66h or 67h: none of them is an 8086's.
  uint8_t first386 = 0;
};

// The first bytes of an instruction (zeros past the bytes there are).
struct Instruction {
  uint8_t bytes[LongestInstruction + 3] = {};
  size_t length = 0;  // of bytes there are, at most LongestInstruction
  Prefixes prefixes;
  uint8_t opcode = 0;
  uint8_t second = 0;  // of a two-byte opcode (0Fh xx)
  uint8_t modrm = 0;   // the byte after the opcode (or after 0Fh xx)
  uint8_t sib = 0;     // the byte after that

  bool twoByte() const { return opcode == TwoByteOpcode; }
  int mod() const { return modrm >> 6; }
  int reg() const { return (modrm >> 3) & 7; }
  bool memoryOperand() const { return mod() != 3; }
  // The word after a one-byte opcode (RETF's count of bytes to release).
  uint16_t immediate16() const { return static_cast<uint16_t>(modrm | sib << 8); }
  // Whether there are the instruction's bytes up to `count` past its prefixes.
  bool holds(size_t count) const { return prefixes.length + count <= length; }
};

// The instruction that starts at `code`, with at most `length` bytes to read.
Instruction Decode(const uint8_t* code, size_t length);
// The instruction at linear `at` in `memory`; one past its end holds no bytes.
Instruction InstructionAt(std::span<const uint8_t> memory, uint32_t at);

// An instruction that a run does not take: the CPU's invalid-opcode
// exception (06h), or, when not `invalid`, one the emulated CPU cannot run.
struct RefusedInstruction {
  const char* name;
  bool invalid;
};

// What an instruction may change that the session keeps a copy of.
struct Effects {
  bool codeSegment = false;      // a far JMP, CALL or return, or an IRET
  bool segments = false;         // any segment register
  bool controlRegister0 = false; // MOV CR0 or LMSW: the program may leave real mode
};

Effects EffectsOf(const Instruction& i);

// Whether the CPU raised `vector` at `i` as its INT (INT n, INT3, INTO), not
// as an exception of the instruction.
bool IsSoftwareInterrupt(const Instruction& i, uint8_t vector);

// The segment register an access of `i` at linear `address` is made
// through; `destination` is where a string instruction's ES:DI points.
SegmentRegister SegmentOfAccess(const Instruction& i, bool write, uint64_t address, uint64_t destination);

}  // namespace emulator
