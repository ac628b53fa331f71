// dosrun's exit statuses, once: main gives them, --help lists them, and the
// manual's test finds each of --help's in the manual.
#pragma once

#include <optional>
#include <vector>

#include "emulator/runner.h"

namespace dosrun {

// A usage error, a file that cannot be read or written, standard output failing.
constexpr int UsageError = 100;
// A font file of the screenshot missing or damaged.
constexpr int FontError = 108;

struct ExitStatus {
  int status;
  std::optional<emulator::Stop> stop;  // the end of a run it stands for, if any
  const char* meaning;                 // its line of --help
};

// In the order of their numbers.
extern const std::vector<ExitStatus> ExitStatuses;

// The status of a run that stopped by `stop` without ending through DOS.
int StatusOf(emulator::Stop stop);

}  // namespace dosrun
