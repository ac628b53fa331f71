// Instructions that unicorn 2.0.1 cannot take: its translator aborts the
// whole process ("tcg fatal error") on the invalid encodings below, and a
// write to DR7 that enables a breakpoint makes it crash. A real 386 raises
// the invalid-opcode exception for the first four kinds.
//
//   FF /3, FF /5 with a register operand (far CALL, far JMP)   unicorn #1716, #1869
//   LOCK CMP (38, 39), LOCK CMPS (A6, A7)                       unicorn #1869
//   LOCK BT, BTS, BTR, BTC with a register operand              unicorn #2358
//   MOV DR5 or DR7 from a register (0F 23 /5, /7)               unicorn #1915
//
// The fix for the first (in unicorn after 2.0.1) makes the translator raise
// the exception. Until then the runner keeps unicorn from translating them:
// every place in memory where one could begin is an exit of the emulation
// (an address at which unicorn stops before it decodes the instruction), and
// the runner reports what it finds there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "emulator/instruction.h"

namespace emulator {

// What `i` is, if it is one of those above.
const RefusedInstruction* Untranslatable(const Instruction& i);

// The places in `memory` where such an instruction begins.
class UntranslatableWatch {
 public:
  UntranslatableWatch(const uint8_t* memory, uint32_t size) : memory_(memory), size_(size) {}

  // Looks at every place; returns true if it found any new.
  bool scanAll();
  // Before `length` bytes of `value` are written at `address`: looks at every
  // place the written bytes could be part of, as they will read after the write.
  bool beforeWrite(uint32_t address, int length, uint64_t value);
  // After the bytes [from, to) were written: looks at every place they could
  // be part of, as memory now holds them.
  bool written(uint32_t from, uint32_t to);
  void forget(uint32_t address) { places_.erase(address); }
  const std::set<uint64_t>& places() const { return places_; }

 private:
  bool scan(uint32_t from, uint32_t to, const uint8_t* view, uint32_t viewStart, uint32_t viewEnd);

  const uint8_t* memory_;
  uint32_t size_;
  std::set<uint64_t> places_;
};

}  // namespace emulator
