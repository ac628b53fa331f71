// Runs VESTRA on a simulated PC.
#pragma once

#include <string>

#include "platform/sim/hosted.h"
#include "runtime/process.h"
#include "sim/machine.h"
#include "vestra/port_table.h"

namespace vestra_tests {

// Stores `tail` in the program segment prefix and runs VESTRA.
inline hosted::Outcome RunVestra(sim::Machine& machine, const std::string& tail) {
  machine.setCommandTail(tail);
  return hosted::RunProgram(machine, [] { StartProgram(PortTableMain); });
}

}  // namespace vestra_tests
