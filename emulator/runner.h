// Runs a DOS executable (MZ or COM) on an emulated x86 CPU attached to a
// simulated PC: the program is loaded into the machine's memory as DOS loads
// it, and its BIOS and DOS calls, port reads, tick-count reads and writes to
// low and video memory go to the machine, as a native run's calls do.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/loader.h"
#include "emulator/processor.h"
#include "sim/machine.h"

namespace emulator {

// How a run ended.
enum class Stop : uint8_t {
  Ended,                // INT 21h function 4Ch, or as DOS ends a program with INT 20h or function 00h
  LoadRefused,          // DOS would not load it (error code in loadError)
  UnexpectedInterrupt,  // an INT the machine has no service for
  CpuFault,             // an exception of the CPU, or an instruction it cannot run
  BudgetExhausted,      // the instruction budget ran out
  StoppedWithoutEnd,    // the CPU stopped (HLT, or the emulator returned) without an end
  TimeLimit,            // the time limit ran out
  InternalError,        // the emulation itself failed (the CPU library refused a call), not the program
};

const char* StopName(Stop stop);

// Where a run has got to, kept up to date for a watcher that may outlive the
// run (another process, when the CPU library takes the run down).
struct Progress {
  uint64_t instructions = 0;  // started, the one at `address` included
  uint32_t address = 0;       // linear address of the last one started
};

struct Options {
  uint64_t instructionBudget = 50'000'000;
  std::chrono::milliseconds timeLimit{0};  // of wall-clock time; 0 = none
  // When the time limit began to count, if before the run (a run repeated
  // is charged what the first spent); otherwise from the run's start.
  std::optional<std::chrono::steady_clock::time_point> timeStarted;
  Progress* progress = nullptr;
  // Drop the translated code before closing unicorn, which frees what
  // uc_close would leak. Unicorn may crash on that as it crashes when its
  // buffer for translated code fills, so a run repeated to just before such
  // a crash leaves it.
  bool freeTranslatedCode = true;
  Processor processor = Processor::I80386;
};

struct Outcome {
  Stop stop = Stop::StoppedWithoutEnd;
  std::string detail;              // what exactly happened, for a person
  std::optional<uint8_t> exitCode; // when it ended through function 4Ch
  uint16_t loadError = 0;
  uint8_t vector = 0;              // the interrupt of an UnexpectedInterrupt or CpuFault
  uint32_t address = 0;            // linear address of the instruction that stopped it
  uint16_t cs = 0, ip = 0;         // the same as CS:IP
  uint64_t instructions = 0;       // executed
  std::optional<EntryState> entry;
};

// What a caller adds to a run: told of moments in it, asked at others.
class RunHooks {
 public:
  virtual ~RunHooks() = default;
  // The run stopped at its instruction budget, with the machine as it is
  // there: told at once, while the CPU library may still crash on the rest
  // of the block of code it is in before the run comes back.
  virtual void atBudget(const sim::Machine&, const Outcome&) {}
  // Whether the CPU library's call of this name ("uc_open", "uc_hook_add",
  // ...) is to fail, as if the library had run out of memory: for a test
  // of how a failing library is reported.
  virtual bool failsCall(const char*) { return false; }
};

// Loads and runs `file` on `machine` until it ends or is stopped.
Outcome Run(sim::Machine& machine, const std::vector<uint8_t>& file, const Options& options = {},
            RunHooks* hooks = nullptr);


}  // namespace emulator
