// The seam's small accessors on real DOS, inlined at every use. Compiled code
// assumes DS = ES = SS, so other segments are reached through FS only.
#pragma once

#include <cstdint>

extern "C" uint16_t dosProgramSegmentPrefix;
// Placed by the linker script: the paragraphs from the PSP to the top of the stack.
extern "C" char __resident_paragraphs[];

namespace platform {

// Offsets go in BX, SI or DI and address with 16 bits, so they wrap at 64 KiB
// as real-mode addresses do and need no widening.
// A constant offset is the instruction's own 16-bit displacement.
inline uint8_t readByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  if (__builtin_constant_p(offset)) {
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:%c2, %0" : "=q"(value) : "r"(segment), "i"(offset) : "memory");
  } else {
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%w2), %0"
                 : "=q"(value)
                 : "r"(segment), "bSD"(offset)
                 : "memory");
  }
  return value;
}

inline void writeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%w1)"
               :
               : "r"(segment), "bSD"(offset), "q"(value)
               : "memory");
}

inline void writeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%w1)"
               :
               : "r"(segment), "bSD"(offset), "r"(value)
               : "memory");
}

// Two words at a time as double words, then the odd one. The string store
// writes through ES, which is restored at once.
inline void fillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  uint32_t pair = value * 0x00010001u;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[segment], %%es\n\t"
      "shrw $1, %%cx\n\t"
      "rep stosl\n\t"
      "jnc 1f\n\t"
      "stosw\n"
      "1:\tpopw %%es"
      : "+D"(offset), "+c"(count)
      : "a"(pair), [segment] "r"(segment)
      : "memory", "cc");
}

inline uint8_t readPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

inline void disableInterrupts() { asm volatile("cli" ::: "memory"); }
inline void enableInterrupts() { asm volatile("sti" ::: "memory"); }

inline uint16_t programSegmentPrefix() { return dosProgramSegmentPrefix; }

inline uint16_t residentParagraphs() {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__resident_paragraphs));
}

// Code and data share one segment, so a near pointer is an offset in DS.
inline FarAddress dataAddress(const void* bytes, uint16_t) {
  uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return FarAddress{segment, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes))};
}

}  // namespace platform
