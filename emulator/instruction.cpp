#include "emulator/instruction.h"

namespace emulator {

namespace {

constexpr uint8_t IntImmediate = 0xCD, Int3 = 0xCC, Into = 0xCE;

// Whether a ModRM memory operand is based on BP, EBP or ESP, which makes SS
// its segment unless a prefix names another.
bool stackBased(uint8_t modrm, uint8_t sib, bool address32) {
  int mod = modrm >> 6, rm = modrm & 7;
  if (!address32) return rm == 2 || rm == 3 || (rm == 6 && mod != 0);
  if (rm == 4) return (sib & 7) == 4 || ((sib & 7) == 5 && mod != 0);
  return rm == 5 && mod != 0;
}

}  // namespace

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
