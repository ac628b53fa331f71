#include "emulator/instruction.h"

#include <cstring>

namespace emulator {

namespace {

constexpr uint8_t IntImmediate = 0xCD, Int3 = 0xCC, Into = 0xCE;
constexpr uint8_t FarReturn = 0xCB, FarReturnReleasing = 0xCA, Iret = 0xCF;

// Whether a ModRM memory operand is based on BP, EBP or ESP, which makes SS
// its segment unless a prefix names another.
bool stackBased(uint8_t modrm, uint8_t sib, bool address32) {
  int mod = modrm >> 6, rm = modrm & 7;
  if (!address32) return rm == 2 || rm == 3 || (rm == 6 && mod != 0);
  if (rm == 4) return (sib & 7) == 4 || ((sib & 7) == 5 && mod != 0);
  return rm == 5 && mod != 0;
}

// The prefixes at the start of `code`, as many as an instruction may have
// before its opcode.
Prefixes readPrefixes(const uint8_t* code, size_t length) {
  Prefixes p;
  size_t limit = length < LongestInstruction - 1 ? length : LongestInstruction - 1;
  for (; p.length < limit && IsPrefix(code[p.length]); ++p.length) {
    uint8_t byte = code[p.length];
    switch (byte) {
      case 0x26: p.segment = SegmentRegister::Es; p.segmentOverride = true; break;
      case 0x2E: p.segment = SegmentRegister::Cs; p.segmentOverride = true; break;
      case 0x36: p.segment = SegmentRegister::Ss; p.segmentOverride = true; break;
      case 0x3E: p.segment = SegmentRegister::Ds; p.segmentOverride = true; break;
      case 0x64: p.segment = SegmentRegister::Fs; p.segmentOverride = true; break;
      case 0x65: p.segment = SegmentRegister::Gs; p.segmentOverride = true; break;
      case 0x66: p.operand32 = true; break;
      case 0x67: p.address32 = true; break;
      case 0xF0: p.lock = true; break;
      default: break;
    }
    if (p.first386 == 0 && byte >= 0x64 && byte <= 0x67) p.first386 = byte;
  }
  return p;
}

}  // namespace

bool IsPrefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:  // segments
    case 0x66: case 0x67:                                               // operand, address size
    case 0xF0: case 0xF2: case 0xF3:                                    // LOCK, REPNE, REP
      return true;
    default:
      return false;
  }
}

Instruction Decode(const uint8_t* code, size_t length) {
  Instruction i;
  i.length = length < LongestInstruction ? length : LongestInstruction;
  std::memcpy(i.bytes, code, i.length);
  i.prefixes = readPrefixes(i.bytes, i.length);
  const uint8_t* op = i.bytes + i.prefixes.length;
  i.opcode = op[0];
  bool twoByte = i.opcode == TwoByteOpcode;
  i.second = twoByte ? op[1] : 0;
  i.modrm = op[twoByte ? 2 : 1];
  i.sib = op[twoByte ? 3 : 2];
  return i;
}

Instruction InstructionAt(std::span<const uint8_t> memory, uint32_t at) {
  if (at >= memory.size()) return Instruction{};
  return Decode(memory.data() + at, memory.size() - at);
}

Effects EffectsOf(const Instruction& i) {
  Effects e;
  if (!i.holds(2)) {
    e.codeSegment = e.segments = true;
    return e;
  }
  uint8_t op = i.opcode;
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

bool IsSoftwareInterrupt(const Instruction& i, uint8_t vector) {
  if (!i.holds(2)) return false;
  if (i.opcode == IntImmediate) return i.modrm == vector;
  return (i.opcode == Int3 && vector == 3) || (i.opcode == Into && vector == 4);
}

SegmentRegister SegmentOfAccess(const Instruction& i, bool write, uint64_t address, uint64_t destination) {
  using enum SegmentRegister;
  SegmentRegister data = i.prefixes.segmentOverride ? i.prefixes.segment : Ds;
  SegmentRegister operand = i.prefixes.segmentOverride                         ? i.prefixes.segment
                            : stackBased(i.modrm, i.sib, i.prefixes.address32) ? Ss
                                                                               : Ds;
  uint8_t op = i.opcode;
  if (i.twoByte()) {
    uint8_t s = i.second;
    return s == 0xA0 || s == 0xA1 || s == 0xA8 || s == 0xA9 ? Ss : operand;  // PUSH, POP FS and GS
  }
  if (op >= 0x50 && op <= 0x5F) return Ss;  // PUSH, POP a register
  switch (op) {
    // PUSH and POP of segment registers, PUSHA, POPA, PUSH immediate, far
    // CALL, PUSHF, POPF, returns, ENTER, LEAVE, IRET, near CALL
    case 0x06: case 0x07: case 0x0E: case 0x16: case 0x17: case 0x1E: case 0x1F: case 0x60: case 0x61:
    case 0x68: case 0x6A: case 0x9A: case 0x9C: case 0x9D: case 0xC2: case 0xC3: case 0xC8: case 0xC9:
    case 0xCA: case 0xCB: case 0xCF: case 0xE8:
      return Ss;
    // String instructions: the source through DS (or the prefix's), the destination through ES.
    case 0xAA: case 0xAB: case 0xAE: case 0xAF: case 0x6C: case 0x6D:  // STOS, SCAS, INS
      return Es;
    case 0xAC: case 0xAD: case 0x6E: case 0x6F:  // LODS, OUTS
      return data;
    case 0xA4: case 0xA5:  // MOVS
      return write ? Es : data;
    case 0xA6: case 0xA7:  // CMPS
      return address == destination ? Es : data;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xD7:  // MOV with an offset, XLAT
      return data;
    case 0x8F:  // POP to memory: the stack is read, the operand written
      return write ? operand : Ss;
    case 0xFF:  // near and far CALL and PUSH from memory: the operand is read, the stack written
      return (i.reg() == 2 || i.reg() == 3 || i.reg() == 6) && write ? Ss : operand;
    default:
      return operand;
  }
}

}  // namespace emulator
