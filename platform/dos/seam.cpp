// The platform seam on real DOS: each call is a few instructions. Compiled
// code assumes DS = ES = SS, so other segments are reached through FS only,
// and DS and ES are changed only for the duration of an INT.
#include <cstdint>

#include "platform/pc.h"
#include "platform/platform.h"

// Set by the start-up code from the segment DOS passed at entry.
extern "C" uint16_t dosProgramSegmentPrefix;
uint16_t dosProgramSegmentPrefix;

// Placed by the linker script: the paragraphs from the PSP to the top of the stack.
extern "C" char __resident_paragraphs[];

namespace {

// Segment registers and flags pass through memory: every general register is
// bound to a register of the call. Absolute addresses are reached through DS,
// so these are read before DS changes and written after it is restored.
struct InterruptFrame {
  uint16_t ds, es;
  uint16_t outDs, outEs, outFlags;
};
InterruptFrame frame;

template <uint8_t Vector>
void interruptWith(const platform::Registers& in, platform::Registers& out) {
  uint16_t ax = in.ax, bx = in.bx, cx = in.cx, dx = in.dx, si = in.si, di = in.di;
  frame.ds = in.ds;
  frame.es = in.es;
  asm volatile(
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw %[es], %%es\n\t"
      "movw %[ds], %%ds\n\t"
      "int %[vector]\n\t"
      "pushfw\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "pushw %%ss\n\t"
      "popw %%ds\n\t"
      "popw %[outEs]\n\t"
      "popw %[outDs]\n\t"
      "popw %[outFlags]\n\t"
      "popw %%es\n\t"
      "popw %%ds"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di),
        [outEs] "=m"(frame.outEs), [outDs] "=m"(frame.outDs), [outFlags] "=m"(frame.outFlags)
      : [es] "m"(frame.es), [ds] "m"(frame.ds), [vector] "i"(Vector)
      : "memory", "cc");
  out.ax = ax;
  out.bx = bx;
  out.cx = cx;
  out.dx = dx;
  out.si = si;
  out.di = di;
  out.ds = frame.outDs;
  out.es = frame.outEs;
  out.flags = frame.outFlags;
}

uint16_t dataSegment() {
  uint16_t segment;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

}  // namespace

namespace platform {

// INT takes its vector as an immediate; the programs call the video BIOS and
// DOS only. Any other vector makes no call and leaves the registers as given.
void callInterrupt(uint8_t vector, const Registers& in, Registers& out) {
  switch (vector) {
    case pc::VideoService:
      interruptWith<pc::VideoService>(in, out);
      return;
    case pc::DosService:
      interruptWith<pc::DosService>(in, out);
      return;
    default:
      out = in;
      return;
  }
}

uint8_t readByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}

void writeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
               : "memory");
}

void writeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
               : "memory");
}

uint8_t readPort(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void disableInterrupts() { asm volatile("cli" ::: "memory"); }
void enableInterrupts() { asm volatile("sti" ::: "memory"); }

uint16_t programSegmentPrefix() { return dosProgramSegmentPrefix; }

uint16_t residentParagraphs() {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__resident_paragraphs));
}

// Code and data share one segment, so a near pointer is an offset in DS.
FarAddress dataAddress(const void* bytes, uint16_t) {
  return FarAddress{dataSegment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes))};
}

}  // namespace platform
