#include "runtime/service.h"

#include "platform/pc.h"

namespace {

platform::Registers registers PROGRAM_SCRATCH;

__attribute__((noipa)) const platform::Registers& call(uint8_t vector) {
  platform::callInterrupt(vector, registers, registers);
  return registers;
}

}  // namespace

// Kept out of line, each once: a call site only loads its values and calls.
__attribute__((noipa)) platform::Registers& PrepareCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  registers = platform::Registers();
  registers.ax = ax;
  registers.bx = bx;
  registers.dx = dx;
  return registers;
}

__attribute__((noipa)) const platform::Registers& CallVideo() { return call(pc::VideoService); }
__attribute__((noipa)) const platform::Registers& CallDos() { return call(pc::DosService); }

__attribute__((noipa)) const platform::Registers& VideoCall(uint16_t ax) {
  PrepareCall(ax);
  return CallVideo();
}
