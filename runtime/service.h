// BIOS and DOS calls through one set of registers, all zero but the few a
// call gives: one call body for every such call of the programs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The registers of the next call: all zero but AX, BX and DX as given. A call
// that needs more sets them in what this returns.
platform::Registers& PrepareCall(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0);
// INT 10h or INT 21h with the prepared registers, which then hold what the
// service answered until the next call is prepared.
const platform::Registers& CallVideo();
const platform::Registers& CallDos();

// A video BIOS call with BX = DX = 0, the commonest kind, out of line so that
// its call sites load AX only.
const platform::Registers& VideoCall(uint16_t ax);

inline const platform::Registers& VideoCall(uint16_t ax, uint16_t bx, uint16_t dx = 0) {
  PrepareCall(ax, bx, dx);
  return CallVideo();
}

inline const platform::Registers& DosCall(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  PrepareCall(ax, bx, dx);
  return CallDos();
}
