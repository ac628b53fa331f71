// What the emulation process sends back to the one that waits for it: the
// outcome of the run and the files made from its end, as bytes.
#pragma once

#include <string>

#include "base/result.h"
#include "emulator/isolation.h"

namespace emulator {

// Every field that crosses, once: the sender and the receiver both walk this
// list. The outcome's fields are named all together, so that one added to
// Outcome and not here does not compile. (The standard output error and the
// end signal are the waiting process's own findings.)
template <typename Run, typename Visit>  // IsolatedRun, or const IsolatedRun
void CarriedFields(Run& run, Visit&& visit) {
  auto& [stop, detail, exitCode, loadError, vector, address, cs, ip, instructions, entry] = run.outcome;
  visit(stop);
  visit(detail);
  visit(exitCode);
  visit(loadError);
  visit(vector);
  visit(address);
  visit(cs);
  visit(ip);
  visit(instructions);
  visit(entry);
  visit(run.files);
}

std::string RunMessage(const IsolatedRun& run);
base::Result<IsolatedRun> FromRunMessage(const std::string& message);

}  // namespace emulator
