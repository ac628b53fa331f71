// The timer: channel 0 of the timer chip, its interrupt through the interrupt
// controller, and the BIOS handler that counts ticks at 0040:006C.
#pragma once

#include <cstdint>

namespace sim {

class Machine;

class Timer {
 public:
  explicit Timer(Machine& machine) : machine_(machine) {}

  // Clocks of the timer chip since the machine started.
  uint64_t clock() const { return clock_; }
  // Lets `clocks` pass; each time channel 0 wraps it requests an interrupt,
  // which the BIOS counts at once unless the processor masks interrupts.
  void elapse(uint64_t clocks);
  // What the machine charges for something the program does: simulated time
  // passes only then, so that every run is repeatable.
  void spend(uint64_t clocks) {
    if (simulatedTime_) elapse(clocks);
  }
  // A front end on the real clock turns simulated time off and sets the count itself.
  void useSimulatedTime(bool on) { simulatedTime_ = on; }

  // The BIOS tick count at 0040:006C.
  uint32_t ticks() const;
  void setTicks(uint32_t ticks);

  // The processor takes interrupts again: a tick whose request waited is counted now.
  void deliverPending();
  // Ticks that never reached the count: while interrupts were masked, the
  // interrupt controller held one request and lost the ones after it.
  uint64_t lostTicks() const { return lost_; }

  // Takes the state of `image` (a timer of another machine).
  void restart(const Timer& image);

 private:
  void interruptRequest();
  void countTick();

  Machine& machine_;
  uint64_t clock_ = 0;
  bool simulatedTime_ = true;
  bool pending_ = false;  // the controller's request bit for IRQ 0
  uint64_t lost_ = 0;
};

}  // namespace sim
