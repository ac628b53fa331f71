// What happened on a simulated PC, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

struct Event {
  enum class Kind : uint8_t {
    Interrupt,       // a BIOS or DOS service call: vector, in and out registers
    Unexpected,      // a call the machine has no service for
    PortRead,        // port, value
    Bell,            // tick
    StandardOutput,  // bytes written (or attempted) to handle 1
    VideoWrite,      // linear address, value, interrupt flag at the write
    LowMemoryWrite,  // a write to the interrupt table or the BIOS data area: address, value
    InterruptFlag,   // the interrupt flag was set or cleared
  };

  explicit Event(Kind k) : kind(k) {}

  Kind kind;
  uint8_t vector = 0;
  Registers in{};
  Registers out{};
  uint16_t port = 0;
  uint8_t value = 0;
  uint32_t address = 0;
  bool interruptsEnabled = true;
  uint32_t tick = 0;
  std::string bytes;
};

class Record {
 public:
  void add(Event event);
  // A front end that never reads the record turns it off.
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Whether an event is worth building: nothing is kept while the record is off.
  bool enabled() const { return enabled_; }
  // Keeps events until they take about `bytes` of memory; later ones are
  // counted but not kept, so that a program that runs long stays bounded.
  void limitTo(size_t bytes) { limit_ = bytes; }
  size_t dropped() const { return dropped_; }
  const std::vector<Event>& events() const { return events_; }
  std::vector<Event> only(Event::Kind kind) const;
  size_t count(Event::Kind kind) const;
  void clear() {
    events_.clear();
    used_ = dropped_ = 0;
  }

 private:
  std::vector<Event> events_;
  bool enabled_ = true;
  size_t limit_ = SIZE_MAX;
  size_t used_ = 0;
  size_t dropped_ = 0;
};

}  // namespace sim
