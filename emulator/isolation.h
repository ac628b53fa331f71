// Runs an emulation in a child process, so that a fault inside the CPU
// library (unicorn aborting or crashing on a program's code) ends the child,
// and the caller reports it as a fault of the program at its place.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "emulator/runner.h"
#include "sim/machine.h"

namespace emulator {

// What to take from the machine once the run is over (the report), done in
// the process that ran it, with the machine as the run left it.
using AfterRun = std::function<std::string(sim::Machine& machine, const Outcome& outcome)>;

struct IsolatedRun {
  Outcome outcome;
  std::string taken;  // what AfterRun returned (nothing when it did not run)
};

// Runs `file` as Run does, on a copy of `machine` in a child process, and
// calls `afterRun` there; `machine` itself stays as it was.
//
// If the CPU library takes the child down (or, with a time limit, does not
// come back within it and a grace period), the run is repeated in another
// child with its output to nowhere, up to the instruction it was on. The
// outcome is then a CpuFault (a TimeLimit) at that instruction, and
// `afterRun` sees the machine as it was just before it. A fault in our own
// code is an InternalError, never put down to the program.
IsolatedRun RunIsolated(sim::Machine& machine, const std::vector<uint8_t>& file, const Options& options,
                        const AfterRun& afterRun);

// How long past its time limit a child may take before it is ended.
constexpr std::chrono::milliseconds IsolationGrace{5000};

}  // namespace emulator
