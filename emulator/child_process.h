// A piece of work run in a child process, which sends back what it made as
// bytes. The child ends when this process does, whatever ends it, and never
// leaves a core file; what it writes on its own standard output and error is
// held back for the caller to judge (the CPU library's complaints are not the
// user's to read, a sanitizer's report is).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace emulator {

// The signals by which a user ends a command: on one of them the child is
// ended and reaped, and the caller is told (and should end by it too).
inline constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Given the descriptor of the caller's standard output (the child's own
// descriptor 1 is the held-back text); returns the bytes to send back.
using ChildWork = std::function<std::string(int standardOutput)>;

struct ChildEnd {
  std::string message;       // what the work sent back, as far as it came
  int status = 0;            // as waitpid gives it
  bool pastDeadline = false; // ended by us, its time up
  // The work's message came whole (the child closed it), even if the child
  // was then ended on its way out, past its deadline.
  bool messageClosed = false;
  int endSignal = 0;         // one of EndSignals that came to this process; the child was ended for it
  std::string said;          // what it wrote on its standard output and error, at most SaidBytes
};

inline constexpr size_t SaidBytes = 64 * 1024;

// Runs `work` in a child and waits for it, at most until `deadline` from now
// (none when zero). Fails only when there can be no child.
base::Result<ChildEnd> RunInChild(std::chrono::milliseconds deadline, const ChildWork& work);

// The child ended of itself with status 0.
bool EndedCleanly(const ChildEnd& end);

// "11, Segmentation fault"
std::string SignalName(int signal);

}  // namespace emulator
