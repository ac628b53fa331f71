#include "web/page_clock.h"

#include <utility>

#include "platform/pc.h"

namespace web {

namespace {

constexpr double ClocksPerMillisecond = ClocksPerSecond / 1000.0;
// Ahead by less than this, the program runs on: a sleep shorter than the
// browser's timers would only cost more than it waits.
constexpr uint64_t AheadBeforeSleeping = 4 * ClocksPerSecond / 1000;
// The pause of a wait for a key at the prompt.
constexpr int PauseMilliseconds = 10;

}  // namespace

PageClock::PageClock(std::function<double()> now, std::function<void(int)> sleep)
    : now_(std::move(now)), sleep_(std::move(sleep)) {}

uint64_t PageClock::due(const sim::Machine& machine) {
  double now = now_();
  if (!started_) {
    started_ = true;
    startMilliseconds_ = now;
    startClock_ = machine.clock();
  }
  return startClock_ + static_cast<uint64_t>((now - startMilliseconds_) * ClocksPerMillisecond);
}

void PageClock::catchUp(sim::Machine& machine) {
  uint64_t target = due(machine);
  // With interrupts masked the ticks of the gap would be lost, as on the
  // hardware; the program unmasks them soon, and the gap is made up then.
  if (target > machine.clock() && machine.interruptsEnabled()) machine.elapse(target - machine.clock());
}

void PageClock::keepPace(sim::Machine& machine) {
  uint64_t target = due(machine);
  uint64_t clock = machine.clock();
  if (clock > target + AheadBeforeSleeping) {
    sleep_(static_cast<int>((clock - target) / ClocksPerMillisecond));
  }
  catchUp(machine);
}

void PageClock::pause(sim::Machine& machine) {
  sleep_(PauseMilliseconds);
  catchUp(machine);
}

}  // namespace web
