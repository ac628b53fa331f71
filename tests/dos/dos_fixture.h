// Runs one case twice on identical fresh machines: the DOS executable on the
// emulated CPU, and the same program code compiled natively. What the two
// runs did is then compared event by event.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/runner.h"
#include "platform/dos/mz.h"
#include "sim/configuration.h"
#include "sim/machine.h"

namespace dostest {

enum class Program { Tinct, Vestra };

std::string ExecutablePath(Program program);
std::vector<uint8_t> Executable(Program program);
void (*NativeEntry(Program program))();

struct Case {
  const char* name;
  Program program;
  sim::MachineConfig (*machine)();
  std::string tail;
  std::function<void(sim::Machine&)> prepare = {};  // keys, redirections
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The processor the DOS executables are for: their runs here are on the
// emulated CPU's 8086 model, which ends the run at any instruction an 8086 lacks.
inline emulator::Options On8086() {
  emulator::Options options;
  options.processor = emulator::Processor::I8086;
  return options;
}

// The MZ header, read straight from the file into the struct the build writes.
mz::Header ReadHeader(const std::vector<uint8_t>& exe);

// Checks that two runs agree on everything the machines saw.
void ExpectSameRun(sim::Machine& emulated, sim::Machine& native);

}  // namespace dostest
