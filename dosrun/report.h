// The end state of a run as JSON: how it ended, the screen, the cursor, the
// serial port table, the bells and the memory resize the program asked for,
// and what of the record and of standard output a long run did not keep.
#pragma once

#include <string>

#include "emulator/runner.h"
#include "sim/machine.h"

namespace dosrun {

// Screen text is given with each character byte as the code point of the same
// number (U+0000 to U+00FF), attributes as two hex digits per cell.
std::string ReportJson(const sim::Machine& machine, const emulator::Outcome& outcome, const std::string& machineName);

}  // namespace dosrun
