// An x86 instruction in real mode as far as the session, the processor model
// and the guard against untranslatable code must know it, decoded once from
// the bytes in memory: its prefixes, its opcode and the bytes after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace emulator {

// A real-mode instruction is at most 15 bytes long, prefixes included.
constexpr uint32_t LongestInstruction = 15;

constexpr uint8_t TwoByteOpcode = 0x0F;

inline bool IsPrefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:  // segments
    case 0x66: case 0x67:                                               // operand, address size
    case 0xF0: case 0xF2: case 0xF3:                                    // LOCK, REPNE, REP
      return true;
    default:
      return false;
  }
}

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

// The prefixes at the start of `code` into `p`, as many as an instruction
// may have before its opcode; the last segment override counts. Returns
// their length. (Field by field from locals: an assignment of the whole
// struct costs more than the rest of the decoding.)
inline size_t ReadPrefixes(Prefixes& p, const uint8_t* code, size_t length) {
  size_t limit = length < LongestInstruction - 1 ? length : LongestInstruction - 1;
  size_t n = 0;
  bool override = false, operand32 = false, address32 = false, lock = false;
  SegmentRegister segment = SegmentRegister::Ds;
  uint8_t first386 = 0;
  for (; n < limit && IsPrefix(code[n]); ++n) {
    uint8_t byte = code[n];
    switch (byte) {
      case 0x26: segment = SegmentRegister::Es; override = true; break;
      case 0x2E: segment = SegmentRegister::Cs; override = true; break;
      case 0x36: segment = SegmentRegister::Ss; override = true; break;
      case 0x3E: segment = SegmentRegister::Ds; override = true; break;
      case 0x64: segment = SegmentRegister::Fs; override = true; break;
      case 0x65: segment = SegmentRegister::Gs; override = true; break;
      case 0x66: operand32 = true; break;
      case 0x67: address32 = true; break;
      case 0xF0: lock = true; break;
      default: break;
    }
    if (first386 == 0 && byte >= 0x64 && byte <= 0x67) first386 = byte;
  }
  p.length = n;
  p.segmentOverride = override;
  p.segment = segment;
  p.operand32 = operand32;
  p.address32 = address32;
  p.lock = lock;
  p.first386 = first386;
  return n;
}

// The instruction that starts at `code`, with at most `length` bytes to
// read, into `i`. (Made before every instruction: in place, and the bytes
// copied at a fixed length where there are enough.)
inline void DecodeInto(Instruction& i, const uint8_t* code, size_t length) {
  i.length = length < LongestInstruction ? length : LongestInstruction;
  if (i.length == LongestInstruction) {
    std::memcpy(i.bytes, code, LongestInstruction);
  } else {
    std::memset(i.bytes, 0, sizeof i.bytes);
    std::memcpy(i.bytes, code, i.length);
  }
  const uint8_t* op = i.bytes + ReadPrefixes(i.prefixes, i.bytes, i.length);
  i.opcode = op[0];
  bool twoByte = i.opcode == TwoByteOpcode;
  i.second = twoByte ? op[1] : 0;
  i.modrm = op[twoByte ? 2 : 1];
  i.sib = op[twoByte ? 3 : 2];
}

inline Instruction Decode(const uint8_t* code, size_t length) {
  Instruction i;
  DecodeInto(i, code, length);
  return i;
}

// The instruction at linear `at` in `memory`; one past its end holds no bytes.
inline void InstructionAtInto(Instruction& i, std::span<const uint8_t> memory, uint32_t at) {
  DecodeInto(i, memory.data() + (at < memory.size() ? at : 0), at < memory.size() ? memory.size() - at : 0);
}

inline Instruction InstructionAt(std::span<const uint8_t> memory, uint32_t at) {
  Instruction i;
  InstructionAtInto(i, memory, at);
  return i;
}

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

// Inline: this runs before every instruction, and a call returning the
// struct costs more than the rest of what the session does there.
[[gnu::always_inline]] inline Effects EffectsOf(const Instruction& i) {
  if (!i.holds(2)) return Effects{true, true, false};
  constexpr uint8_t FarReturnReleasing = 0xCA, FarReturn = 0xCB, Iret = 0xCF;
  uint8_t op = i.opcode;
  Effects e;
  e.codeSegment = (op == 0xFF && (i.reg() == 3 || i.reg() == 5)) || op == 0xEA || op == 0x9A ||
                  op == FarReturnReleasing || op == FarReturn || op == Iret;
  if (i.twoByte()) {
    uint8_t s = i.second;
    e.segments = s == 0xA1 || s == 0xA9 || s == 0xB2 || s == 0xB4 || s == 0xB5;  // POP FS, POP GS, LSS, LFS, LGS
    e.controlRegister0 = (s == 0x22 && i.reg() == 0) || (s == 0x01 && i.reg() == 6);
  } else {
    // MOV Sreg, POP ES, POP SS, POP DS, LES, LDS
    e.segments = e.codeSegment || op == 0x8E || op == 0x07 || op == 0x17 || op == 0x1F || op == 0xC4 || op == 0xC5;
  }
  return e;
}

// Whether the CPU raised `vector` at `i` as its INT (INT n, INT3, INTO), not
// as an exception of the instruction.
bool IsSoftwareInterrupt(const Instruction& i, uint8_t vector);

// The segment register an access of `i` at linear `address` is made
// through; `destination` is where a string instruction's ES:DI points.
SegmentRegister SegmentOfAccess(const Instruction& i, bool write, uint64_t address, uint64_t destination);

}  // namespace emulator
