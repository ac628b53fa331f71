// The simulated PC's clock held to the browser's: the machine counts its own
// time (each tick read, port read and interrupt costs clocks, so the status
// ports move as on the hardware), and whenever the program waits the page
// lets it run only as fast as real time. Ahead of the real clock, the wait
// sleeps, which hands control back to the browser; behind it (a busy page, a
// hidden tab), the machine's time jumps forward. So the tick count follows
// real time, about 18.2 ticks a second.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/machine.h"

namespace web {

class PageClock {
 public:
  // `now` gives real time in milliseconds; `sleep` waits so many milliseconds,
  // giving control back to the browser meanwhile.
  PageClock(std::function<double()> now, std::function<void(int)> sleep);

  // Brings `machine` level with real time, sleeping while it is ahead.
  void keepPace(sim::Machine& machine);
  // Sleeps a little, for a loop that waits on something else (a key at the prompt).
  void pause(sim::Machine& machine);

 private:
  // Clocks of the machine that real time has reached.
  uint64_t due(const sim::Machine& machine);
  void catchUp(sim::Machine& machine);

  std::function<double()> now_;
  std::function<void(int)> sleep_;
  bool started_ = false;
  double startMilliseconds_ = 0;
  uint64_t startClock_ = 0;
};

}  // namespace web
