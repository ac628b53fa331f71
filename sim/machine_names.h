// The named machines of sim/machines.h under short command-line names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/configuration.h"

namespace sim {

struct NamedMachine {
  const char* name;
  sim::MachineConfig (*make)();
};

const std::vector<NamedMachine>& NamedMachines();
std::optional<sim::MachineConfig> MachineNamed(const std::string& name);

}  // namespace sim
