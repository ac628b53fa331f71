// The machines the programs tell apart, each configured as that hardware and
// its BIOS answer.
#pragma once

#include "sim/configuration.h"

namespace sim::machines {

// A VGA with analog colour display, 80 x 25 colour text mode 3.
MachineConfig VgaAnalogColour();

}  // namespace sim::machines
