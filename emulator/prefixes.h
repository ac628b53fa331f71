// The prefix bytes of an x86 instruction in real mode.
#pragma once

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

}  // namespace emulator
