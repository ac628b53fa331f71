/*
 * Finds instructions in memory that must not reach the translator, and keeps the set of places
 * where they begin. UntranslatableAt decodes a single place; scan applies it to a range and
 * records the hits, for all of memory, for bytes about to be written or for bytes already written.
 * The scans only add places: one whose bytes have changed since stays until forget removes it.
 */
#include "emulator/untranslatable.h"

#include <cstring>

#include "emulator/prefixes.h"

namespace emulator {

namespace {

constexpr uint8_t Lock = 0xF0;

// Whether an instruction that starts with `byte` can be one of them: its
// opcode or a prefix. Most of memory fails this test, so a scan is quick.
bool mayStart(uint8_t byte) { return byte == 0xFF || byte == 0x0F || IsPrefix(byte); }

int mod(int modrm) { return modrm >> 6; }
int reg(int modrm) { return (modrm >> 3) & 7; }

const Untranslatable FarWithRegister{"far CALL or JMP with a register operand (FF /3, FF /5)", true};
const Untranslatable LockedCompare{"LOCK with CMP or CMPS", true};
const Untranslatable LockedBitTest{"LOCK with BT, BTS, BTR or BTC on a register", true};
const Untranslatable DebugRegisterWrite{"MOV to DR5 or DR7 (debug breakpoints are not emulated)", false};

}  // namespace

const Untranslatable* UntranslatableAt(const uint8_t* code, size_t length) {
  size_t limit = length < LongestInstruction ? length : LongestInstruction;
  size_t i = 0;
  bool lock = false;
  while (i < limit && IsPrefix(code[i])) lock |= code[i++] == Lock;
  // Past the limit this gives -1, which no opcode equals. A ModRM byte must be tested for it
  // first, since reg(-1) is 7 and would pass for DR7.
  auto byte = [&](size_t k) { return i + k < limit ? code[i + k] : -1; };
  int opcode = byte(0);
  if (opcode == 0xFF) {
    int modrm = byte(1);
    bool far = modrm >= 0 && (reg(modrm) == 3 || reg(modrm) == 5);
    // Only mod 3 names a register. FF D8 has mod 3 and reg 3 and is caught; FF 1E has mod 0, a far
    // call through memory, and is let through.
    return far && mod(modrm) == 3 ? &FarWithRegister : nullptr;
  }
  if (lock && (opcode == 0x38 || opcode == 0x39 || opcode == 0xA6 || opcode == 0xA7)) return &LockedCompare;
  if (opcode == 0x0F) {
    int second = byte(1), modrm = byte(2);
    if (modrm < 0) return nullptr;
    if (second == 0x23 && (reg(modrm) == 5 || reg(modrm) == 7)) return &DebugRegisterWrite;
    // 0F BA takes its operation from the reg field: 4 to 7 are BT, BTS, BTR and BTC.
    bool bitTest = second == 0xA3 || second == 0xAB || second == 0xB3 || second == 0xBB ||
                   (second == 0xBA && reg(modrm) >= 4);
    if (lock && bitTest && mod(modrm) == 3) return &LockedBitTest;
  }
  return nullptr;
}

bool UntranslatableWatch::scanAll() { return scan(0, size_, memory_, 0, size_); }

bool UntranslatableWatch::beforeWrite(uint32_t address, int length, uint64_t value) {
  if (length > 8) length = 8;
  uint32_t end = address + static_cast<uint32_t>(length) < size_ ? address + length : size_;
  // An instruction that begins LongestInstruction - 1 bytes earlier can still reach the first
  // written byte.
  uint32_t from = address >= LongestInstruction - 1 ? address - (LongestInstruction - 1) : 0;
  if (from >= end) return false;
  // The bytes around the write as they will be after it.
  uint32_t viewEnd = end + LongestInstruction < size_ ? end + LongestInstruction : size_;
  // Room for the bytes before the write, at most 8 written ones and a whole instruction after
  // them.
  uint8_t view[2 * LongestInstruction + 8];
  std::memcpy(view, memory_ + from, viewEnd - from);
  // The lowest byte of the value goes first: 0x1234 at `address` puts 34 there and 12 after it.
  for (uint32_t a = address; a < end; ++a) view[a - from] = static_cast<uint8_t>(value >> (8 * (a - address)));
  return scan(from, end, view, from, viewEnd);
}

bool UntranslatableWatch::written(uint32_t from, uint32_t to) {
  if (to > size_) to = size_;
  from = from >= LongestInstruction - 1 ? from - (LongestInstruction - 1) : 0;
  if (from >= to) return false;
  return scan(from, to, memory_, 0, size_);
}

// `view` holds the bytes of [viewStart, viewEnd), so a place is an address in memory while its
// code is read at an offset. The result is true only for places not yet in the set.
bool UntranslatableWatch::scan(uint32_t from, uint32_t to, const uint8_t* view, uint32_t viewStart,
                               uint32_t viewEnd) {
  bool found = false;
  for (uint32_t place = from; place < to; ++place) {
    const uint8_t* code = view + (place - viewStart);
    // Most of memory is zero: eight bytes at a time there.
    uint64_t eight;
    // No such instruction starts with a zero byte, so all eight places can be passed over; the
    // loop's own step adds the eighth.
    if (place + 8 <= to && (std::memcpy(&eight, code, 8), eight == 0)) {
      place += 7;
      continue;
    }
    if (mayStart(*code) && UntranslatableAt(code, viewEnd - place)) found |= places_.insert(place).second;
  }
  return found;
}

}  // namespace emulator
