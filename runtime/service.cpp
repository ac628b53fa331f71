#include "runtime/service.h"

#include "platform/pc.h"

static Registers registers PROGRAM_STATE;

Registers *PrepareCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  memset((void *)&registers, 0, sizeof registers);
  registers.ax = ax;
  registers.bx = bx;
  registers.dx = dx;
  return &registers;
}

static Registers *Call(uint8_t vector) {
  CallInterrupt(vector, &registers, &registers);
  return &registers;
}

Registers *CallVideo(void) { return Call(VideoService); }
Registers *CallDos(void) { return Call(DosService); }

Registers *VideoCallWith(uint16_t ax) { return VideoCall(ax, 0, 0); }

Registers *VideoCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  PrepareCall(ax, bx, dx);
  return CallVideo();
}

Registers *DosCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  PrepareCall(ax, bx, dx);
  return CallDos();
}
