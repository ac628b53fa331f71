// The prefix bytes of an x86 instruction in real mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emulator {

// A real-mode instruction is at most 15 bytes long, prefixes included.
constexpr uint32_t LongestInstruction = 15;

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
  SegmentRegister segment = SegmentRegister::Ds;  // the override's, when there is one
  bool operand32 = false;       // 66h: 32-bit operands in 16-bit code
  bool address32 = false;       // 67h: 32-bit addressing in 16-bit code
};

// The prefixes at the start of `code` (at most `length` bytes), as many as an
// instruction may have; the last segment override counts.
inline Prefixes ReadPrefixes(const uint8_t* code, size_t length) {
  Prefixes p;
  size_t limit = length < LongestInstruction - 1 ? length : LongestInstruction - 1;
  for (; p.length < limit && IsPrefix(code[p.length]); ++p.length) {
    switch (code[p.length]) {
      case 0x26: p.segment = SegmentRegister::Es; p.segmentOverride = true; break;
      case 0x2E: p.segment = SegmentRegister::Cs; p.segmentOverride = true; break;
      case 0x36: p.segment = SegmentRegister::Ss; p.segmentOverride = true; break;
      case 0x3E: p.segment = SegmentRegister::Ds; p.segmentOverride = true; break;
      case 0x64: p.segment = SegmentRegister::Fs; p.segmentOverride = true; break;
      case 0x65: p.segment = SegmentRegister::Gs; p.segmentOverride = true; break;
      case 0x66: p.operand32 = true; break;
      case 0x67: p.address32 = true; break;
      default: break;
    }
  }
  return p;
}

}  // namespace emulator
