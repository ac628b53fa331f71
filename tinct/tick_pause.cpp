#include "tinct/tick_pause.h"

#include "platform/platform.h"
#include "platform/pc.h"

namespace {

// The timer interrupt changes the count while it is read; a single byte
// cannot be read half-changed, so only the low byte is watched.
uint8_t tickLowByte() { return platform::readByte(pc::BiosDataSegment, pc::TimerTicks); }

}  // namespace

void PauseTicks(const int16_t& ticks) {
  for (int16_t waited = 0; waited < ticks; ++waited) {
    uint8_t noted = tickLowByte();
    while (tickLowByte() == noted) {
    }
  }
}
