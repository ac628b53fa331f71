// The display adapter's status ports: 3DAh on colour adapters, 3BAh on
// monochrome ones, each following the scan of the display in simulated time.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

class Machine;

class StatusPorts {
 public:
  explicit StatusPorts(const Machine& machine) : machine_(machine) {}

  // What a read of `port` finds now; nothing when no status port answers there.
  std::optional<uint8_t> read(uint16_t port) const;

 private:
  uint8_t colourStatus() const;
  uint8_t monochromeStatus() const;

  const Machine& machine_;  // its adapter and its clock
};

}  // namespace sim
