#ifndef TINCT_TICK_PAUSE_H
#define TINCT_TICK_PAUSE_H

#include "platform/subset.h"

/* Waits for `ticks` changes of the BIOS timer tick count (about 55 ms each);
   returns at once for 0 or less. */
void PauseTicks(const int16_t *ticks);

#endif
