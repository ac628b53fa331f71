// Runs an emulation in a child process, so that a fault inside the CPU
// library (unicorn aborting or crashing on a program's code) ends the child,
// and the caller reports it as a fault of the program at its place.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "emulator/runner.h"
#include "sim/machine.h"

namespace emulator {

// The bytes of the files the caller wants from the end of the run (a report,
// a picture), each made from the machine as the run left it, or why it could
// not be; made in the process that ran the program, written by the caller.
using FileMaker = std::function<std::vector<base::Result<std::string>>(const sim::Machine&, const Outcome&)>;

struct IsolatedRun {
  Outcome outcome;
  // What the FileMaker made, in its order; empty when it did not run.
  std::vector<base::Result<std::string>> files;
  // Why the program's standard output could not be passed on, when it could not.
  std::optional<std::string> outputError;
  // A signal that ended the run from outside (SIGTERM, SIGINT or SIGHUP to
  // this process; a broken pipe or an interrupt that ended the child): the
  // caller cleans up and ends by it too.
  int endSignal = 0;
};

// Runs `file` as Run does, on a copy of `machine` in a child process, and
// calls `makeFiles` there; `machine` itself stays as it was. What the program
// writes to its standard output goes to this process's standard output.
//
// If the CPU library takes the child down (or, with a time limit, does not
// come back within it and a grace period), the run is repeated in another
// child with its output to nowhere, up to the instruction it was on. The
// outcome is then a CpuFault (a TimeLimit) at that instruction, with the last
// line the library printed, and `makeFiles` sees the machine as it was just
// before it; made there, before the library goes on, in case it crashes
// again on the same code. The repetition is charged the time the first run
// spent (with a little more, if that was all, to make the files), so that
// the whole ends within the limit and a second; where its time runs out
// first, the outcome names the first run's place, and `makeFiles` sees the
// machine as the repetition left it. A fault in our own code is an
// InternalError, never put down to the program; what the child wrote on its
// standard error (a sanitizer's report) then goes to this process's standard
// error. Otherwise nothing the child writes there is shown.
IsolatedRun RunIsolated(sim::Machine& machine, const std::vector<uint8_t>& file, const Options& options,
                        const FileMaker& makeFiles);

// How long past its time limit a child may take before it is ended: the run
// stops itself at the limit, but the CPU library may be busy in a block of
// code it translates again and again.
constexpr std::chrono::milliseconds IsolationGrace{250};

}  // namespace emulator
