#include "runtime/service.h"

#include "platform/pc.h"

namespace {

platform::Registers registers PROGRAM_SCRATCH;

__attribute__((noinline)) const platform::Registers& serviceCall(uint8_t vector, uint16_t ax, uint16_t bx,
                                                                 uint16_t dx) {
  registers = platform::Registers();
  registers.ax = ax;
  registers.bx = bx;
  registers.dx = dx;
  platform::callInterrupt(vector, registers, registers);
  return registers;
}

}  // namespace

const platform::Registers& VideoCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  return serviceCall(pc::VideoService, ax, bx, dx);
}

const platform::Registers& DosCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  return serviceCall(pc::DosService, ax, bx, dx);
}
