#include "dosrun/exit_statuses.h"

namespace dosrun {

using emulator::Stop;

const std::vector<ExitStatus> ExitStatuses = {
    {UsageError, std::nullopt,
     "usage error, a file that cannot be read or written, or standard output failing"},
    {101, Stop::LoadRefused, "DOS would not load the program"},
    {102, Stop::UnexpectedInterrupt, "an interrupt the simulated PC has no service for"},
    {103, Stop::CpuFault, "a CPU fault: an exception, an invalid instruction, or the CPU emulator failing on it"},
    {104, Stop::BudgetExhausted, "the instruction budget ran out"},
    {105, Stop::StoppedWithoutEnd, "the CPU stopped (HLT), or the program waits for a key that nobody types"},
    {106, Stop::TimeLimit, "the time limit ran out"},
    {107, Stop::InternalError, "dosrun itself failed"},
    {FontError, std::nullopt, "a font file of the screenshot missing or damaged; the report is still written"},
};

int StatusOf(Stop stop) {
  int internalError = 0;
  for (const ExitStatus& entry : ExitStatuses) {
    if (entry.stop == stop) return entry.status;
    if (entry.stop == Stop::InternalError) internalError = entry.status;
  }
  return internalError;
}

}  // namespace dosrun
