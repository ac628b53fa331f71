/* BIOS and DOS calls through one set of registers, all zero but the few a
   call gives: one call body for every such call of the programs. */
#ifndef RUNTIME_SERVICE_H
#define RUNTIME_SERVICE_H

#include "platform/platform.h"

/* The registers of the next call: all zero but AX, BX and DX as given. A call
   that needs more sets them in what this returns. */
Registers *PrepareCall(uint16_t ax, uint16_t bx, uint16_t dx);
/* INT 10h or INT 21h with the prepared registers, which then hold what the
   service answered until the next call is prepared. */
Registers *CallVideo(void);
Registers *CallDos(void);

/* A video BIOS call with BX = DX = 0, the commonest kind: its call sites load AX only. */
Registers *VideoCallWith(uint16_t ax);

/* PrepareCall and the call in one. */
Registers *VideoCall(uint16_t ax, uint16_t bx, uint16_t dx);
Registers *DosCall(uint16_t ax, uint16_t bx, uint16_t dx);

#endif
