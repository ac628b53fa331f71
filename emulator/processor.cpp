#include "emulator/processor.h"

#include "emulator/prefixes.h"

namespace emulator {

namespace {

constexpr uint8_t PushFlags = 0x9C;
constexpr uint8_t TwoByte = 0x0F;
constexpr uint16_t HighFlags = 0xF000;  // bits 12-15: IOPL, NT and the reserved bit 15

const LackedInstruction OperandSize{"operand-size prefix (66h)", true};
const LackedInstruction AddressSize{"address-size prefix (67h)", true};
const LackedInstruction FsOverride{"FS segment override (64h)", true};
const LackedInstruction GsOverride{"GS segment override (65h)", true};
const LackedInstruction TwoByteOpcode{"two-byte opcode (0Fh)", true};
const LackedInstruction LoadAll{"LOADALL (0F 05)", false};

// The 80186's additions to the 8086's instructions.
const LackedInstruction PushAll{"PUSHA (60h)", true};
const LackedInstruction PopAll{"POPA (61h)", true};
const LackedInstruction Bound{"BOUND (62h)", true};
const LackedInstruction PushImmediate{"PUSH immediate (68h, 6Ah)", true};
const LackedInstruction MultiplyImmediate{"IMUL immediate (69h, 6Bh)", true};
const LackedInstruction StringInput{"INS (6Ch, 6Dh)", true};
const LackedInstruction StringOutput{"OUTS (6Eh, 6Fh)", true};
const LackedInstruction ShiftImmediate{"shift or rotate by an immediate (C0h, C1h)", true};
const LackedInstruction Enter{"ENTER (C8h)", true};
const LackedInstruction Leave{"LEAVE (C9h)", true};

const LackedInstruction* prefixLacked(uint8_t prefix) {
  switch (prefix) {
    case 0x64: return &FsOverride;
    case 0x65: return &GsOverride;
    case 0x66: return &OperandSize;
    case 0x67: return &AddressSize;
    default: return nullptr;
  }
}

const LackedInstruction* lackedBy8086(uint8_t opcode) {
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
const LackedInstruction* lackedBy80286(int second, int modrm) {
  if (second == 0x05) return &LoadAll;
  if (second == 0x06) return nullptr;  // CLTS
  int operation = modrm < 0 ? -1 : (modrm >> 3) & 7;
  // SGDT, SIDT, LGDT, LIDT, SMSW, LMSW; /5 is undefined, /7 (INVLPG) came with the 486.
  if (second == 0x01 && operation >= 0 && operation != 5 && operation != 7) return nullptr;
  return &TwoByteOpcode;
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

const LackedInstruction* InstructionLacked(Processor processor, const uint8_t* code, size_t length) {
  if (processor == Processor::I80386) return nullptr;
  size_t limit = length < LongestInstruction ? length : LongestInstruction;
  size_t i = 0;
  for (; i < limit && IsPrefix(code[i]); ++i) {
    if (const LackedInstruction* lacked = prefixLacked(code[i])) return lacked;
  }
  if (i >= limit) return nullptr;
  uint8_t opcode = code[i];
  if (opcode == TwoByte) {
    if (processor != Processor::I80286) return &TwoByteOpcode;
    int second = i + 1 < limit ? code[i + 1] : -1;
    int modrm = i + 2 < limit ? code[i + 2] : -1;
    return lackedBy80286(second, modrm);
  }
  return processor == Processor::I8086 ? lackedBy8086(opcode) : nullptr;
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

const LackedInstruction* ProcessorModel::beforeInstruction(const sim::Machine& machine, uint32_t address) {
  pushingFlags_ = false;
  if (processor_ == Processor::I80386 || address >= sim::Machine::MemorySize) return nullptr;
  const uint8_t* code = machine.memory().data() + address;
  size_t length = sim::Machine::MemorySize - address;
  if (const LackedInstruction* lacked = InstructionLacked(processor_, code, length)) return lacked;
  size_t i = 0;
  while (i + 1 < length && i + 1 < LongestInstruction && IsPrefix(code[i])) ++i;
  pushingFlags_ = code[i] == PushFlags;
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
    machine.cpuMemory()[correctionAddress_ + i] = static_cast<uint8_t>(correctedFlags_ >> (8 * i));
  }
}

}  // namespace emulator
