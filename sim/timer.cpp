#include "sim/timer.h"

#include "platform/pc.h"
#include "sim/machine.h"

namespace sim {

uint32_t Timer::ticks() const { return machine_.realReadDword(BiosDataSegment, TimerTicks); }

void Timer::setTicks(uint32_t ticks) { machine_.realWriteDword(BiosDataSegment, TimerTicks, ticks); }

void Timer::elapse(uint64_t clocks) {
  uint64_t before = clock_ / ClocksPerTick;
  clock_ += clocks;
  uint64_t after = clock_ / ClocksPerTick;
  for (uint64_t tick = before; tick < after; ++tick) interruptRequest();
}

void Timer::interruptRequest() {
  if (machine_.interruptsEnabled()) {
    countTick();
  } else if (pending_) {
    // The request bit is already set: this request is lost.
    ++lost_;
  } else {
    pending_ = true;
  }
}

void Timer::deliverPending() {
  if (!pending_) return;
  pending_ = false;
  countTick();
}

// What the BIOS handler of INT 08h does on each tick.
void Timer::countTick() {
  uint32_t count = ticks() + 1;
  if (count >= TicksPerDay) {
    count = 0;
    machine_.realWriteByte(BiosDataSegment, TimerOverflow, 1);
  }
  setTicks(count);
}

void Timer::restart(const Timer& image) {
  clock_ = image.clock_;
  simulatedTime_ = image.simulatedTime_;
  pending_ = image.pending_;
  lost_ = image.lost_;
}

}  // namespace sim
