// The interrupt call of the platform seam on real DOS; the accessors are
// inline (platform/dos/accessors.h). Compiled code assumes DS = ES = SS, so DS
// and ES are changed only for the duration of an INT.
#include <cstdint>

#include "platform/pc.h"
#include "platform/platform.h"

// Set by the start-up code from the segment DOS passed at entry.
uint16_t dosProgramSegmentPrefix;

namespace {

// Segment registers and flags pass through memory: every general register is
// bound to a register of the call. Absolute addresses are reached through DS,
// so these are read before DS changes and written after it is restored.
struct InterruptFrame {
  uint16_t ds, es;
  uint16_t outDs, outEs, outFlags;
};
InterruptFrame frame;

}  // namespace

namespace platform {

// INT takes its vector as an immediate; the programs call the video BIOS and
// DOS only, so one body holds both INTs. Any other vector makes no call and
// leaves `out` as it was. `in` and `out` may be the same registers.
void callInterrupt(uint8_t vector, const Registers& in, Registers& out) {
  if (vector != pc::VideoService && vector != pc::DosService) return;
  uint16_t ax = in.ax, bx = in.bx, cx = in.cx, dx = in.dx, si = in.si, di = in.di;
  frame.ds = in.ds;
  frame.es = in.es;
  // The comparison comes first, while the vector's operand is where the
  // compiler put it; pushes and segment loads keep the flags.
  asm volatile(
      "cmpb %[video], %[vector]\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw %[es], %%es\n\t"
      "movw %[ds], %%ds\n\t"
      "jne 1f\n\t"
      "int %[video]\n\t"
      "jmp 2f\n"
      "1:\tint %[dos]\n"
      "2:\tpushfw\n\t"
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
      : [es] "m"(frame.es), [ds] "m"(frame.ds), [vector] "m"(vector), [video] "i"(pc::VideoService),
        [dos] "i"(pc::DosService)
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

}  // namespace platform
