#include "emulator/isolation.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "emulator/child_process.h"
#include "emulator/fault_origin.h"
#include "emulator/place.h"
#include "emulator/run_message.h"

namespace emulator {

namespace {

// Written by a child, read by the parent, also when the child crashed.
struct Shared {
  Progress progress;
  FaultRecord fault;
  int outputError = 0;  // errno of the first write to standard output that failed
};

// Ended from outside, as every command in the pipeline or the terminal's
// process group is: so is this process.
constexpr int OutsideSignals[] = {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT};

constexpr size_t LongestLibraryLine = 200;

IsolatedRun internalError(std::string detail) {
  IsolatedRun run;
  run.outcome.stop = Stop::InternalError;
  run.outcome.detail = std::move(detail);
  return run;
}

bool endedFromOutside(const ChildEnd& end) {
  if (!WIFSIGNALED(end.status)) return false;
  for (int signal : OutsideSignals) {
    if (WTERMSIG(end.status) == signal) return true;
  }
  return false;
}

// `line` without a "FILE:LINE: " at its start.
std::string withoutSourcePlace(const std::string& line) {
  size_t colon = line.find(':');
  if (colon == 0 || colon == std::string::npos || line.find(' ') < colon) return line;
  size_t end = line.find_first_not_of("0123456789", colon + 1);
  if (end == std::string::npos || end == colon + 1 || line.compare(end, 2, ": ") != 0) return line;
  return line.substr(end + 2);
}

// What the CPU library said last, as one short line without the place in its
// source ("./qemu/tcg/tcg.c:3073: tcg fatal error" says "tcg fatal error").
std::string libraryWords(const std::string& said) {
  size_t end = said.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return "";
  size_t start = said.rfind('\n', end);
  size_t first = start == std::string::npos ? 0 : start + 1;
  std::string line = said.substr(first, end + 1 - first);
  line = withoutSourcePlace(line);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  if (line.size() > LongestLibraryLine) line = line.substr(0, LongestLibraryLine) + "...";
  return line;
}

// A child that failed in our own code, or that ended badly after its run
// (a sanitizer's finding at exit): what it said goes on to our standard error.
IsolatedRun childFailure(const ChildEnd& end) {
  if (!end.said.empty()) {
    (void)!write(STDERR_FILENO, end.said.data(), end.said.size());
  }
  if (WIFSIGNALED(end.status)) {
    return internalError("the emulation failed in dosrun's own code (signal " + SignalName(WTERMSIG(end.status)) + ")");
  }
  return internalError("the emulation process ended with status " + std::to_string(WEXITSTATUS(end.status)));
}

// Why the first child did not come back, as the outcome will say it.
std::string failureText(const ChildEnd& end) {
  if (end.pastDeadline) return "the CPU emulator did not come back within the time limit";
  return "the CPU emulator failed (signal " + SignalName(WTERMSIG(end.status)) + ")";
}

std::string saidByLibrary(const ChildEnd& end) {
  std::string words = libraryWords(end.said);
  return words.empty() ? "" : " (the CPU library said: " + words + ")";
}

// The program's standard output passed on to `fd`; after the first write
// that fails, the rest is dropped, and the error kept for the parent.
void passOutputTo(sim::Machine& machine, int fd, int* error) {
  machine.standardOutput().connect([fd, error](const char* data, size_t length) {
    while (length > 0 && *error == 0) {
      ssize_t written = write(fd, data, length);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) *error = errno;
      if (written <= 0) return;
      data += written;
      length -= static_cast<size_t>(written);
    }
  });
}

std::chrono::milliseconds deadlineOf(const Options& options) {
  return options.timeLimit.count() > 0 ? options.timeLimit + IsolationGrace : std::chrono::milliseconds(0);
}

// The message of a child that ended cleanly, or what else its end means.
IsolatedRun judged(const base::Result<ChildEnd>& end) {
  if (!end) return internalError("cannot start the emulation process: " + end.error());
  if (end->endSignal != 0) {
    IsolatedRun run;
    run.endSignal = end->endSignal;
    return run;
  }
  if (endedFromOutside(*end)) {
    IsolatedRun run;
    run.endSignal = WTERMSIG(end->status);
    return run;
  }
  if (!EndedCleanly(*end)) return childFailure(*end);
  base::Result<IsolatedRun> run = FromRunMessage(end->message);
  if (!run) return internalError(run.error());
  return *std::move(run);
}

// The run again, to the instruction the failed one was on; the outcome says
// what happened there, and `makeFiles` sees the machine as it was.
IsolatedRun replay(sim::Machine& machine, const std::vector<uint8_t>& file, Options options,
                   const FileMaker& makeFiles, const ChildEnd& failed, Shared& shared) {
  Progress reached = shared.progress;
  uint64_t before = reached.instructions > 0 ? reached.instructions - 1 : 0;
  options.instructionBudget = before;
  options.freeTranslatedCode = false;
  shared.progress = Progress{};
  options.progress = &shared.progress;
  Stop stop = failed.pastDeadline ? Stop::TimeLimit : Stop::CpuFault;
  std::string why = failureText(failed), words = saidByLibrary(failed);
  shared.fault = FaultRecord{};
  base::Result<ChildEnd> end = RunInChild(deadlineOf(options), [&](int) {
    WatchFaults(&shared.fault);
    machine.standardOutput().connect({});
    IsolatedRun run;
    run.outcome = Run(machine, file, options);
    Outcome& o = run.outcome;
    // Stopped where the first run failed; any other end (the program's own)
    // is reported as it is.
    if (o.stop == Stop::BudgetExhausted) {
      o.stop = stop;
      o.vector = 0;
      o.detail = why + " on the instruction at " + SegmentOffset(o.cs, o.ip) + " after " +
                 std::to_string(o.instructions) + " instructions, or on the code right after it" + words;
    }
    run.files = makeFiles(machine, o);
    return RunMessage(run);
  });
  if (!end || end->endSignal || endedFromOutside(*end) || EndedCleanly(*end)) return judged(end);
  if (!end->pastDeadline && !(WIFSIGNALED(end->status) && shared.fault.inCpuLibrary)) return childFailure(*end);
  // The repetition crashed too: the place is all there is.
  IsolatedRun run;
  Outcome& o = run.outcome;
  o.stop = stop;
  o.address = reached.address;
  o.instructions = before;
  char place[16];
  std::snprintf(place, sizeof place, "%05Xh", reached.address);
  o.detail = why + " at linear address " + place + " after " + std::to_string(before) +
             " instructions (no report: the run could not be repeated)" + words;
  return run;
}

}  // namespace

IsolatedRun RunIsolated(sim::Machine& machine, const std::vector<uint8_t>& file, const Options& options,
                        const FileMaker& makeFiles) {
  void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return internalError(std::string("cannot share memory: ") + std::strerror(errno));
  Shared& shared = *new (page) Shared;
  Options watched = options;
  watched.progress = &shared.progress;

  base::Result<ChildEnd> end = RunInChild(deadlineOf(options), [&](int standardOutput) {
    WatchFaults(&shared.fault);
    passOutputTo(machine, standardOutput, &shared.outputError);
    IsolatedRun run;
    run.outcome = Run(machine, file, watched);
    run.files = makeFiles(machine, run.outcome);
    return RunMessage(run);
  });
  bool libraryFailed = end && end->endSignal == 0 &&
                       (end->pastDeadline || (WIFSIGNALED(end->status) && shared.fault.inCpuLibrary));
  IsolatedRun result = libraryFailed ? replay(machine, file, options, makeFiles, *end, shared) : judged(end);
  if (shared.outputError != 0) result.outputError = std::strerror(shared.outputError);
  munmap(page, sizeof(Shared));
  return result;
}

}  // namespace emulator
