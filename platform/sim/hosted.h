// Runs program code natively against a simulated PC.
#pragma once

#include <cstdint>

#include "sim/machine.h"

namespace hosted {

struct Outcome {
  bool ended = false;         // the program ended through DOS function 4Ch
  uint8_t exitCode = 0;
};

// Starts `entry` (a program's start-up) on `machine`, with the program's
// zero-initialised state cleared as a fresh load has it, and returns when the
// program has ended. When DOS ends it, the frames between `entry` and the end
// are left by a jump: they must hold nothing with a destructor (the program
// code is plain C; a test's flow body that ends the program keeps only
// trivially destructible locals alive across the end).
Outcome RunProgram(sim::Machine& machine, void (*entry)(), uint16_t residentParagraphs = 0x0A00);

}  // namespace hosted
