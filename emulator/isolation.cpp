#include "emulator/isolation.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "emulator/child_process.h"
#include "emulator/fault_origin.h"
#include "emulator/place.h"
#include "emulator/run_message.h"
#include "unix/write_all.h"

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

// A run repeated after the first used up its time gets at least this long:
// enough to make what the files show, within a second past the limit.
constexpr std::chrono::milliseconds ReplayLeast{300};

// Room for the message a repeated run makes where it stops: reserved, not
// taken, until written.
constexpr size_t EarlyMessageRoom = size_t{256} << 20;

using Clock = std::chrono::steady_clock;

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
  std::string unsaid;
  if (!end.said.empty() && !unix_command::WriteAll(STDERR_FILENO, end.said)) {
    unsaid = std::string(" (what it said cannot be passed on: ") + std::strerror(errno) + ")";
  }
  if (WIFSIGNALED(end.status)) {
    return internalError("the emulation failed in dosrun's own code (signal " + SignalName(WTERMSIG(end.status)) +
                         ")" + unsaid);
  }
  return internalError("the emulation process ended with status " + std::to_string(WEXITSTATUS(end.status)) + unsaid);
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
    if (*error == 0 && !unix_command::WriteAll(fd, std::string_view(data, length))) *error = errno;
  });
}

// How long a child may take, from now, to finish a run whose time limit
// ends at `deadline` (none without a limit).
std::chrono::milliseconds childDeadline(const Options& options, Clock::time_point deadline) {
  if (options.timeLimit.count() == 0) return std::chrono::milliseconds(0);
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) + IsolationGrace;
  return std::max(left, std::chrono::milliseconds(1));
}

// A child ended past its deadline on its way out (a sanitizer's leak check
// takes a while), its message come whole.
std::optional<IsolatedRun> cameBeforeTheEnd(const base::Result<ChildEnd>& end) {
  if (!end || !end->pastDeadline || end->endSignal != 0 || !end->messageClosed) return std::nullopt;
  base::Result<IsolatedRun> run = FromRunMessage(end->message);
  if (!run) return std::nullopt;
  return *std::move(run);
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

// What a repetition says of the first run: why it did not come back, and where.
struct FirstFailure {
  Stop stop;
  std::string why;    // as failureText says it
  std::string words;  // of the CPU library, as saidByLibrary gives them
  Progress reached;
};

std::string linearPlace(uint32_t address) {
  char place[16];
  std::snprintf(place, sizeof place, "%05Xh", static_cast<unsigned>(address));
  return place;
}

// The repetition stopped at its budget, where the first failed.
void asTheFirstRun(Outcome& o, const FirstFailure& first) {
  o.stop = first.stop;
  o.vector = 0;
  o.detail = first.why + " on the instruction at " + SegmentOffset(o.cs, o.ip) + " after " +
             std::to_string(o.instructions) + " instructions, or on the code right after it" + first.words;
}

// The repetition's time ran out before it got there: where the first failed,
// and the machine as the repetition left it.
void shortOfTheFirstRun(Outcome& o, const FirstFailure& first) {
  o.stop = first.stop;
  o.vector = 0;
  o.detail = first.why + " at linear address " + linearPlace(first.reached.address) + " after " +
             std::to_string(first.reached.instructions) + " instructions (the machine as it was at " +
             SegmentOffset(o.cs, o.ip) + " after " + std::to_string(o.instructions) +
             " instructions, where the time ran out to repeat the run)" + first.words;
}

// A message written into memory shared with the waiting process: its bytes
// first, then their count, which the reader takes as the sign it is whole.
struct MessageRoom {
  volatile size_t length;
  char bytes[1];
};

constexpr size_t MessageRoomBytes = EarlyMessageRoom - offsetof(MessageRoom, bytes);

// Makes the repetition's message at its budget, before the CPU library goes
// on with the block of code it is in: the first run may have crashed on the
// rest of it, and then so does this one.
class EarlyMessage : public RunHooks {
 public:
  EarlyMessage(const FileMaker& makeFiles, const FirstFailure& first, MessageRoom* room)
      : makeFiles_(makeFiles), first_(first), room_(room) {}

  void atBudget(const sim::Machine& machine, const Outcome& outcome) override {
    // Called inside the CPU library: nothing may unwind through it, and
    // what cannot be made here is made again once the run comes back.
    try {
      IsolatedRun run;
      run.outcome = outcome;
      asTheFirstRun(run.outcome, first_);
      run.files = makeFiles_(machine, run.outcome);
      std::string message = RunMessage(run);
      if (message.empty() || message.size() > MessageRoomBytes) return;
      std::memcpy(room_->bytes, message.data(), message.size());
      room_->length = message.size();
    } catch (...) {
    }
  }

 private:
  const FileMaker& makeFiles_;
  const FirstFailure& first_;
  MessageRoom* room_;
};

// The repetition crashed too, with no message made: the place is all there is.
IsolatedRun placeOnly(const FirstFailure& first) {
  IsolatedRun run;
  Outcome& o = run.outcome;
  uint64_t before = first.reached.instructions > 0 ? first.reached.instructions - 1 : 0;
  o.stop = first.stop;
  o.address = first.reached.address;
  o.instructions = before;
  o.detail = first.why + " at linear address " + linearPlace(first.reached.address) + " after " +
             std::to_string(before) + " instructions (no report: the run could not be repeated)" + first.words;
  return run;
}

// The run again, to the instruction the failed one was on, within what is
// left of the time limit that ends at `deadline`; the outcome says what
// happened there, and `makeFiles` sees the machine as it was.
IsolatedRun replay(sim::Machine& machine, const std::vector<uint8_t>& file, Options options,
                   const FileMaker& makeFiles, const ChildEnd& failed, Shared& shared, Clock::time_point deadline) {
  FirstFailure first{failed.pastDeadline ? Stop::TimeLimit : Stop::CpuFault, failureText(failed),
                     saidByLibrary(failed), shared.progress};
  options.instructionBudget = first.reached.instructions > 0 ? first.reached.instructions - 1 : 0;
  options.freeTranslatedCode = false;
  shared.progress = Progress{};
  options.progress = &shared.progress;
  // Charged what the first run spent, and no less than enough to make the files.
  Clock::time_point replayDeadline = std::max(deadline, Clock::now() + ReplayLeast);
  options.timeStarted = replayDeadline - options.timeLimit;
  void* page = mmap(nullptr, EarlyMessageRoom, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE,
                    -1, 0);
  if (page == MAP_FAILED) return internalError(std::string("cannot share memory: ") + std::strerror(errno));
  auto* room = static_cast<MessageRoom*>(page);
  room->length = 0;
  shared.fault = FaultRecord{};
  base::Result<ChildEnd> end = RunInChild(childDeadline(options, replayDeadline), [&](int) {
    WatchFaults(&shared.fault);
    machine.standardOutput().connect({});
    EarlyMessage early(makeFiles, first, room);
    IsolatedRun run;
    run.outcome = Run(machine, file, options, &early);
    Outcome& o = run.outcome;
    // Any other end (the program's own) is reported as it is.
    if (o.stop == Stop::BudgetExhausted) {
      asTheFirstRun(o, first);
    } else if (o.stop == Stop::TimeLimit) {
      shortOfTheFirstRun(o, first);
    }
    run.files = makeFiles(machine, o);
    return RunMessage(run);
  });
  IsolatedRun result;
  std::optional<IsolatedRun> came = cameBeforeTheEnd(end);
  if (came) {
    result = *std::move(came);
  } else if (!end || end->endSignal || endedFromOutside(*end) || EndedCleanly(*end)) {
    result = judged(end);
  } else if (!end->pastDeadline && !(WIFSIGNALED(end->status) && shared.fault.inCpuLibrary)) {
    result = childFailure(*end);
  } else if (room->length > 0) {
    base::Result<IsolatedRun> early = FromRunMessage(std::string(room->bytes, room->length));
    result = early ? *std::move(early) : internalError(early.error());
  } else {
    result = placeOnly(first);
  }
  munmap(page, EarlyMessageRoom);
  return result;
}

}  // namespace

IsolatedRun RunIsolated(sim::Machine& machine, const std::vector<uint8_t>& file, const Options& options,
                        const FileMaker& makeFiles) {
  void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return internalError(std::string("cannot share memory: ") + std::strerror(errno));
  Shared& shared = *new (page) Shared;
  // The time limit holds for the whole run, the repetition included.
  Options timed = options;
  timed.timeStarted = options.timeStarted.value_or(Clock::now());
  Clock::time_point deadline = *timed.timeStarted + options.timeLimit;
  Options watched = timed;
  watched.progress = &shared.progress;

  base::Result<ChildEnd> end = RunInChild(childDeadline(options, deadline), [&](int standardOutput) {
    WatchFaults(&shared.fault);
    passOutputTo(machine, standardOutput, &shared.outputError);
    IsolatedRun run;
    run.outcome = Run(machine, file, watched);
    run.files = makeFiles(machine, run.outcome);
    return RunMessage(run);
  });
  bool libraryFailed = end && end->endSignal == 0 &&
                       (end->pastDeadline || (WIFSIGNALED(end->status) && shared.fault.inCpuLibrary));
  std::optional<IsolatedRun> came = cameBeforeTheEnd(end);
  IsolatedRun result = came            ? *std::move(came)
                       : libraryFailed ? replay(machine, file, timed, makeFiles, *end, shared, deadline)
                                       : judged(end);
  if (shared.outputError != 0) result.outputError = std::strerror(shared.outputError);
  munmap(page, sizeof(Shared));
  return result;
}

}  // namespace emulator
