// BIOS and DOS calls whose registers are all zero but the few given: one call
// body for every such call of the programs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// INT 10h with AX, BX and DX as given. The registers it answers in stay
// readable until the next call.
const platform::Registers& VideoCall(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0);
// INT 21h with AX, BX and DX as given, likewise.
const platform::Registers& DosCall(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0);
