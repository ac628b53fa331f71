/*
 * Recognises the instructions unicorn cannot take and records the addresses where they begin. A
 * full scan, a scan ahead of a write and a scan after one share a single loop and differ in the
 * range and the bytes they give it. Places are only added by scanning: one whose bytes have since
 * changed stays until forget() drops it.
 */
#include "emulator/untranslatable.h"

#include <cstring>


namespace emulator {

namespace {

constexpr uint8_t Lock = 0xF0;

// Whether an instruction that starts with `byte` can be one of them: its
// opcode or a prefix. Most of memory fails this test, so a scan is quick.
bool mayStart(uint8_t byte) { return byte == 0xFF || byte == 0x0F || IsPrefix(byte); }

const RefusedInstruction FarWithRegister{"far CALL or JMP with a register operand (FF /3, FF /5)", true};
const RefusedInstruction LockedCompare{"LOCK with CMP or CMPS", true};
const RefusedInstruction LockedBitTest{"LOCK with BT, BTS, BTR or BTC on a register", true};
const RefusedInstruction DebugRegisterWrite{"MOV to DR5 or DR7 (debug breakpoints are not emulated)", false};

}  // namespace

const RefusedInstruction* Untranslatable(const Instruction& i) {
  bool lock = i.prefixes.lock;
  if (i.opcode == 0xFF) {
    bool far = i.reg() == 3 || i.reg() == 5;
    return i.holds(2) && far && !i.memoryOperand() ? &FarWithRegister : nullptr;
  }
  uint8_t op = i.opcode;
  if (lock && i.holds(1) && (op == 0x38 || op == 0x39 || op == 0xA6 || op == 0xA7)) return &LockedCompare;
  if (i.twoByte() && i.holds(3)) {
    uint8_t second = i.second;
    if (second == 0x23 && (i.reg() == 5 || i.reg() == 7)) return &DebugRegisterWrite;
    // 0F BA picks its operation by the reg field: 4 to 7 are BT, BTS, BTR and BTC.
    bool bitTest = second == 0xA3 || second == 0xAB || second == 0xB3 || second == 0xBB ||
                   (second == 0xBA && i.reg() >= 4);
    if (lock && bitTest && !i.memoryOperand()) return &LockedBitTest;
  }
  return nullptr;
}

bool UntranslatableWatch::scanAll() { return scan(0, size_, memory_, 0, size_); }

bool UntranslatableWatch::beforeWrite(uint32_t address, int length, uint64_t value) {
  if (length > 8) length = 8;
  uint32_t end = address + static_cast<uint32_t>(length) < size_ ? address + length : size_;
  // An instruction starting up to LongestInstruction - 1 bytes earlier can still take in the first
  // written byte.
  uint32_t from = address >= LongestInstruction - 1 ? address - (LongestInstruction - 1) : 0;
  if (from >= end) return false;
  // The bytes around the write as they will be after it.
  uint32_t viewEnd = end + LongestInstruction < size_ ? end + LongestInstruction : size_;
  // Room for the longest view: LongestInstruction - 1 bytes before the write, 8 written,
  // LongestInstruction after.
  uint8_t view[2 * LongestInstruction + 8];
  std::memcpy(view, memory_ + from, viewEnd - from);
  // Low byte first: 1234h written at 100h puts 34h at 100h and 12h at 101h.
  for (uint32_t a = address; a < end; ++a) view[a - from] = static_cast<uint8_t>(value >> (8 * (a - address)));
  return scan(from, end, view, from, viewEnd);
}

bool UntranslatableWatch::written(uint32_t from, uint32_t to) {
  if (to > size_) to = size_;
  from = from >= LongestInstruction - 1 ? from - (LongestInstruction - 1) : 0;
  if (from >= to) return false;
  return scan(from, to, memory_, 0, size_);
}

bool UntranslatableWatch::scan(uint32_t from, uint32_t to, const uint8_t* view, uint32_t viewStart,
                               uint32_t viewEnd) {
  bool found = false;
  for (uint32_t place = from; place < to; ++place) {
    const uint8_t* code = view + (place - viewStart);
    // Most of memory is zero: eight bytes at a time there.
    uint64_t eight;
    // No instruction sought starts with a zero byte, so none is missed; the 7 added here and the
    // loop's own step make eight.
    if (place + 8 <= to && (std::memcpy(&eight, code, 8), eight == 0)) {
      place += 7;
      continue;
    }
    // Only a newly inserted address counts as found, so scanning known places again returns false.
    if (mayStart(*code) && Untranslatable(Decode(code, viewEnd - place))) found |= places_.insert(place).second;
  }
  return found;
}

}  // namespace emulator
