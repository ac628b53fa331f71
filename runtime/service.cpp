#include "runtime/service.h"

#include "platform/pc.h"

static Registers registers PROGRAM_STATE;

Registers *PrepareCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  /* Field by field: a call of memset costs more instructions on an 8086. */
  registers.ax = ax;
  registers.bx = bx;
  registers.cx = 0;
  registers.dx = dx;
  registers.si = 0;
  registers.di = 0;
  registers.ds = 0;
  registers.es = 0;
  registers.flags = 0;
  return &registers;
}

Registers *CallVideo(void) {
  CallInterrupt(VideoService, &registers, &registers);
  return &registers;
}

Registers *CallDos(void) {
  CallInterrupt(DosService, &registers, &registers);
  return &registers;
}

Registers *VideoCallWith(uint16_t ax) { return VideoCall(ax, 0, 0); }

Registers *VideoCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  PrepareCall(ax, bx, dx);
  return CallVideo();
}

Registers *DosCall(uint16_t ax, uint16_t bx, uint16_t dx) {
  PrepareCall(ax, bx, dx);
  return CallDos();
}
