#include "emulator/processor.h"


namespace emulator {

namespace {

constexpr uint8_t PushFlags = 0x9C;
constexpr uint16_t HighFlags = 0xF000;  // bits 12-15: IOPL, NT and the reserved bit 15

const RefusedInstruction OperandSize{"operand-size prefix (66h)", true};
const RefusedInstruction AddressSize{"address-size prefix (67h)", true};
const RefusedInstruction FsOverride{"FS segment override (64h)", true};
const RefusedInstruction GsOverride{"GS segment override (65h)", true};
const RefusedInstruction TwoByte{"two-byte opcode (0Fh)", true};
const RefusedInstruction LoadAll{"LOADALL (0F 05)", false};
const RefusedInstruction LoadAll386{"LOADALL (0F 07)", false};
const RefusedInstruction Later{"a two-byte opcode the 386 does not have", true};
const RefusedInstruction Locked{"LOCK with an instruction that does not change a memory operand", true};

// The 80186's additions to the 8086's instructions.
const RefusedInstruction PushAll{"PUSHA (60h)", true};
const RefusedInstruction PopAll{"POPA (61h)", true};
const RefusedInstruction Bound{"BOUND (62h)", true};
const RefusedInstruction PushImmediate{"PUSH immediate (68h, 6Ah)", true};
const RefusedInstruction MultiplyImmediate{"IMUL immediate (69h, 6Bh)", true};
const RefusedInstruction StringInput{"INS (6Ch, 6Dh)", true};
const RefusedInstruction StringOutput{"OUTS (6Eh, 6Fh)", true};
const RefusedInstruction ShiftImmediate{"shift or rotate by an immediate (C0h, C1h)", true};
const RefusedInstruction Enter{"ENTER (C8h)", true};
const RefusedInstruction Leave{"LEAVE (C9h)", true};

const RefusedInstruction* prefixLacked(uint8_t prefix) {
  switch (prefix) {
    case 0x64: return &FsOverride;
    case 0x65: return &GsOverride;
    case 0x66: return &OperandSize;
    case 0x67: return &AddressSize;
    default: return nullptr;
  }
}

const RefusedInstruction* lackedBy8086(uint8_t opcode) {
  switch (opcode) {
    case 0x60: return &PushAll;
    case 0x61: return &PopAll;
    case 0x62: return &Bound;
    case 0x68: case 0x6A: return &PushImmediate;
    case 0x69: case 0x6B: return &MultiplyImmediate;
    case 0x6C: case 0x6D: return &StringInput;
    case 0x6E: case 0x6F: return &StringOutput;
    case 0xC0: case 0xC1: return &ShiftImmediate;
    case 0xC8: return &Enter;
    case 0xC9: return &Leave;
    default: return nullptr;
  }
}

// The two-byte opcodes an 80286 runs in real mode; `modrm` is -1 when it is
// past the bytes there are.
const RefusedInstruction* lackedBy80286(int second, int modrm) {
  if (second == 0x05) return &LoadAll;
  if (second == 0x06) return nullptr;  // CLTS
  int operation = modrm < 0 ? -1 : (modrm >> 3) & 7;
  // SGDT, SIDT, LGDT, LIDT, SMSW, LMSW; /5 is undefined, /7 (INVLPG) came with the 486.
  if (second == 0x01 && operation >= 0 && operation != 5 && operation != 7) return nullptr;
  return &TwoByte;
}

// The two-byte opcodes of a 386 (those it refuses in real mode, as LLDT,
// unicorn refuses too): 00-03, 06, MOV to and from CR, DR and TR (20-24,
// 26), Jcc, SETcc, PUSH and POP FS and GS, BT, BTS, BTR, BTC, SHLD, SHRD,
// IMUL, LSS, LFS, LGS, MOVZX, MOVSX, BSF, BSR.
bool of386(uint8_t second) {
  if (second >= 0x80 && second <= 0x9F) return true;
  switch (second) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x06:
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x26:
    case 0xA0: case 0xA1: case 0xA3: case 0xA4: case 0xA5: case 0xA8: case 0xA9: case 0xAB: case 0xAC:
    case 0xAD: case 0xAF: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7: case 0xBA:
    case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      return true;
    default:
      return false;
  }
}

// Whether a 386 takes LOCK before `i`: one that changes its memory operand in place.
bool lockable386(const Instruction& i) {
  if (!i.memoryOperand()) return false;
  uint8_t op = i.opcode;
  if (i.twoByte()) {
    uint8_t s = i.second;
    return s == 0xA3 || s == 0xAB || s == 0xB3 || s == 0xBB || (s == 0xBA && i.reg() >= 4);
  }
  // ADD, OR, ADC, SBB, AND, SUB, XOR to a memory operand: 00, 01, 08, 09, ... 30, 31.
  if (op <= 0x31 && (op & 7) <= 1) return true;
  switch (op) {
    case 0x80: case 0x81: case 0x82: case 0x83: return i.reg() != 7;  // not CMP
    case 0x86: case 0x87: return true;                                 // XCHG
    case 0xF6: case 0xF7: return i.reg() == 2 || i.reg() == 3;         // NOT, NEG
    case 0xFE: case 0xFF: return i.reg() <= 1;                         // INC, DEC
    default: return false;
  }
}

// UD0, UD1 and UD2, invalid on every processor, which unicorn refuses itself.
bool invalidEverywhere(uint8_t second) { return second == 0xFF || second == 0xB9 || second == 0x0B; }

const RefusedInstruction* lackedBy80386(const Instruction& i) {
  if (i.twoByte() && i.holds(2)) {
    if (i.second == 0x07) return &LoadAll386;
    if (!of386(i.second) && !invalidEverywhere(i.second)) return &Later;
  }
  // With bytes missing, the CPU stops on those first.
  bool complete = i.holds(i.twoByte() ? 3 : 2);
  if (i.prefixes.lock && complete && !lockable386(i)) return &Locked;
  return nullptr;
}

}  // namespace

const char* ProcessorName(Processor processor) {
  switch (processor) {
    case Processor::I8086: return "8086";
    case Processor::I80186: return "186";
    case Processor::I80286: return "286";
    case Processor::I80386: return "386";
  }
  return "?";
}

std::optional<Processor> ProcessorNamed(std::string_view name) {
  for (Processor p : {Processor::I8086, Processor::I80186, Processor::I80286, Processor::I80386}) {
    if (name == ProcessorName(p)) return p;
  }
  return std::nullopt;
}

const RefusedInstruction* InstructionLacked(Processor processor, const Instruction& i) {
  if (processor == Processor::I80386) return lackedBy80386(i);
  if (i.prefixes.first386 != 0) return prefixLacked(i.prefixes.first386);
  if (!i.holds(1)) return nullptr;
  if (i.twoByte()) {
    if (processor != Processor::I80286) return &TwoByte;
    int second = i.holds(2) ? i.second : -1;
    int modrm = i.holds(3) ? i.modrm : -1;
    return lackedBy80286(second, modrm);
  }
  return processor == Processor::I8086 ? lackedBy8086(i.opcode) : nullptr;
}

bool OffsetsWrap(Processor processor) { return processor == Processor::I8086 || processor == Processor::I80186; }

uint16_t FlagsAsPushed(Processor processor, uint16_t flags) {
  switch (processor) {
    case Processor::I8086:
    case Processor::I80186: return flags | HighFlags;
    case Processor::I80286: return flags & ~HighFlags;
    case Processor::I80386: return flags;
  }
  return flags;
}

const RefusedInstruction* ProcessorModel::beforeInstruction(const Instruction& i) {
  pushingFlags_ = false;
  if (const RefusedInstruction* lacked = InstructionLacked(processor_, i)) return lacked;
  pushingFlags_ = processor_ != Processor::I80386 && i.opcode == PushFlags;
  return nullptr;
}

uint64_t ProcessorModel::written(uint32_t address, int size, uint64_t value) {
  if (!pushingFlags_ || size != 2) return value;
  pushingFlags_ = false;
  correcting_ = true;
  correctionAddress_ = address;
  correctedFlags_ = FlagsAsPushed(processor_, static_cast<uint16_t>(value));
  return correctedFlags_;
}

void ProcessorModel::settle(sim::Machine& machine) {
  if (!correcting_) return;
  correcting_ = false;
  // Straight into memory: the machine was told of the write as it happened.
  for (uint32_t i = 0; i < 2 && correctionAddress_ + i < sim::Machine::MemorySize; ++i) {
    machine.mappedMemory()[correctionAddress_ + i] = static_cast<uint8_t>(correctedFlags_ >> (8 * i));
  }
}

}  // namespace emulator
