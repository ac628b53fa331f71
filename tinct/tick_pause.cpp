#include "tinct/tick_pause.h"

#include "platform/platform.h"
#include "platform/pc.h"

void PauseTicks(const int16_t *ticks) {
  int16_t waited;
  for (waited = 0; waited < *ticks; ++waited) {
    /* The timer interrupt changes the count while it is read; a single byte
       cannot be read half-changed, so only the low byte is watched. */
    uint8_t noted = ReadRealByte(BiosDataSegment, TimerTicks);
    while (ReadRealByte(BiosDataSegment, TimerTicks) == noted) {
    }
  }
}
