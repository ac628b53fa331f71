#include "emulator/isolation.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace emulator {

namespace {

// Shared between the parent and a child, written by the child.
struct Shared {
  Progress progress;
  int signal = 0;          // the fault that ended the child
  bool inLibrary = false;  // it came from inside the CPU library
};

Shared* shared = nullptr;  // the child's view, for its signal handler

constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction previousActions[sizeof FaultSignals / sizeof FaultSignals[0]];

// --- The outcome, through a pipe --------------------------------------------

template <typename T>
void put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool take(const std::string& in, size_t& at, T& value) {
  if (in.size() - at < sizeof value) return false;
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

std::string serialised(const IsolatedRun& run) {
  const Outcome& o = run.outcome;
  std::string out;
  put(out, o.stop);
  put(out, o.exitCode.has_value());
  put(out, o.exitCode.value_or(0));
  put(out, o.loadError);
  put(out, o.vector);
  put(out, o.address);
  put(out, o.cs);
  put(out, o.ip);
  put(out, o.instructions);
  put(out, o.entry.has_value());
  put(out, o.entry.value_or(EntryState{}));
  put(out, o.detail.size());
  out += o.detail;
  put(out, run.taken.size());
  out += run.taken;
  return out;
}

bool takeText(const std::string& in, size_t& at, std::string& text) {
  size_t length = 0;
  if (!take(in, at, length) || in.size() - at < length) return false;
  text = in.substr(at, length);
  at += length;
  return true;
}

std::optional<IsolatedRun> deserialised(const std::string& in) {
  IsolatedRun run;
  Outcome& o = run.outcome;
  size_t at = 0;
  bool hasExit = false, hasEntry = false;
  uint8_t exitCode = 0;
  EntryState entry;
  bool whole = take(in, at, o.stop) && take(in, at, hasExit) && take(in, at, exitCode) &&
               take(in, at, o.loadError) && take(in, at, o.vector) && take(in, at, o.address) &&
               take(in, at, o.cs) && take(in, at, o.ip) && take(in, at, o.instructions) &&
               take(in, at, hasEntry) && take(in, at, entry) && takeText(in, at, o.detail) &&
               takeText(in, at, run.taken) && at == in.size();
  if (!whole) return std::nullopt;
  if (hasExit) o.exitCode = exitCode;
  if (hasEntry) o.entry = entry;
  return run;
}

void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// --- Faults in the child ----------------------------------------------------

bool inCpuLibrary(void* address) {
  Dl_info info;
  return dladdr(address, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "libunicorn");
}

bool inThisProgram(void* address) {
  Dl_info mine, info;
  if (dladdr(reinterpret_cast<void*>(&inThisProgram), &mine) == 0) return false;
  return dladdr(address, &info) != 0 && info.dli_fbase == mine.dli_fbase;
}

// The instruction the signal interrupted.
void* interruptedAt(void* context) {
#if defined(__x86_64__)
  return reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
  return nullptr;
#endif
}

// Whose fault: from the interrupted instruction outwards, the first frame
// that is in the CPU library or in this program decides. Code that unicorn
// generated has no symbols and no unwind information, so a stack that shows
// neither ends in it. (An abort on purpose, by the CPU library or by a
// sanitizer finding something in our code, is decided the same way.)
bool faultInLibrary(void* interrupted) {
  void* frames[64];
  int count = backtrace(frames, 64);
  int from = 0;
  while (from < count && frames[from] != interrupted) ++from;
  if (from == count) return interrupted == nullptr || !inThisProgram(interrupted);
  for (int i = from; i < count; ++i) {
    if (inCpuLibrary(frames[i])) return true;
    if (inThisProgram(frames[i])) return false;
  }
  return true;
}

void onFault(int signal, siginfo_t*, void* context) {
  bool library = faultInLibrary(interruptedAt(context));
  for (size_t i = 0; i < sizeof FaultSignals / sizeof FaultSignals[0]; ++i) {
    if (FaultSignals[i] != signal) continue;
    // Ours: whatever handled it before (a sanitizer's report) takes it over.
    if (!library) sigaction(signal, &previousActions[i], nullptr);
  }
  if (library) {
    shared->signal = signal;
    shared->inLibrary = true;
    ::signal(signal, SIG_DFL);
  }
  // Returning runs the faulting instruction again under the new action; an
  // abort raised on purpose is raised once more.
  if (signal == SIGABRT || signal == SIGTRAP || signal == SIGSYS) raise(signal);
}

void watchFaults() {
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now, not inside a signal handler
  struct sigaction action {};
  action.sa_sigaction = onFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER | SA_SIGINFO;
  for (size_t i = 0; i < sizeof FaultSignals / sizeof FaultSignals[0]; ++i) {
    sigaction(FaultSignals[i], &action, &previousActions[i]);
  }
}

// --- Children ---------------------------------------------------------------

struct ChildEnd {
  std::optional<IsolatedRun> run;
  int status = 0;
  bool killed = false;    // by us, past its time
  std::string notStarted;  // why there was no child
};

// Runs `work` in a child that sends back the outcome it returns.
template <typename Work>
ChildEnd inChild(const Options& options, Work work) {
  std::fflush(stdout);
  std::fflush(stderr);
  int fds[2];
  ChildEnd end;
  if (pipe(fds) != 0) {
    end.notStarted = std::strerror(errno);
    return end;
  }
  pid_t pid = fork();
  if (pid < 0) {
    end.notStarted = std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return end;
  }
  if (pid == 0) {
    close(fds[0]);
    watchFaults();
    std::string message = serialised(work());
    writeAll(fds[1], message);
    close(fds[1]);
    std::fflush(nullptr);
    std::exit(0);
  }
  close(fds[1]);
  auto deadline = std::chrono::steady_clock::now() + options.timeLimit + IsolationGrace;
  std::string received;
  for (;;) {
    int wait = -1;
    if (options.timeLimit.count() > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    pollfd p{fds[0], POLLIN, 0};
    int ready = poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      kill(pid, SIGKILL);
      end.killed = true;
      break;
    }
    char buffer[4096];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  while (waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  if (!end.killed) end.run = deserialised(received);
  return end;
}

IsolatedRun internalError(std::string detail) {
  IsolatedRun run;
  run.outcome.stop = Stop::InternalError;
  run.outcome.detail = std::move(detail);
  return run;
}

std::string signalName(int signal) {
  const char* name = strsignal(signal);
  return std::to_string(signal) + (name ? std::string(", ") + name : std::string());
}

bool isFault(int signal) {
  for (int s : FaultSignals) {
    if (s == signal) return true;
  }
  return false;
}

bool exitedCleanly(const ChildEnd& end) { return WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0; }

// A child that failed in our own code, or that ended badly after its run
// (a sanitizer's finding at exit).
std::string childFailure(const ChildEnd& end) {
  if (!end.notStarted.empty()) return "cannot start the emulation process: " + end.notStarted;
  if (WIFSIGNALED(end.status)) {
    return "the emulation failed in dosrun's own code (signal " + signalName(WTERMSIG(end.status)) + ")";
  }
  return "the emulation process ended with status " + std::to_string(WEXITSTATUS(end.status));
}

// Why the first child did not come back, as the outcome will say it.
std::string failureText(const ChildEnd& end) {
  if (end.killed) return "the CPU emulator did not come back within the time limit";
  return "the CPU emulator failed (signal " + signalName(WTERMSIG(end.status)) + ")";
}

// The run again, to the instruction the failed one was on; the outcome says
// what happened there, and `afterRun` sees the machine as it was.
IsolatedRun replay(sim::Machine& machine, const std::vector<uint8_t>& file, Options options,
                   const AfterRun& afterRun, const ChildEnd& failed, Progress reached) {
  options.instructionBudget = reached.instructions > 0 ? reached.instructions - 1 : 0;
  options.freeTranslatedCode = false;
  shared->progress = Progress{};
  options.progress = &shared->progress;
  std::string why = failureText(failed);
  ChildEnd end = inChild(options, [&] {
    machine.standardOutput().connect({});
    Outcome o = Run(machine, file, options);
    // Stopped where the first run failed; any other end (the program's own)
    // is reported as it is.
    if (o.stop == Stop::BudgetExhausted) {
      o.stop = failed.killed ? Stop::TimeLimit : Stop::CpuFault;
      o.vector = 0;
      char place[16];
      std::snprintf(place, sizeof place, "%04X:%04X", o.cs, o.ip);
      o.detail = why + " on the instruction at " + place + " after " + std::to_string(o.instructions) +
                 " instructions, or on the code right after it";
    }
    return IsolatedRun{o, afterRun(machine, o)};
  });
  if (end.run && exitedCleanly(end)) return *end.run;
  if (end.run) return internalError(childFailure(end));
  IsolatedRun run;
  Outcome& o = run.outcome;
  o.stop = failed.killed ? Stop::TimeLimit : Stop::CpuFault;
  o.address = reached.address;
  o.instructions = reached.instructions > 0 ? reached.instructions - 1 : 0;
  char place[16];
  std::snprintf(place, sizeof place, "%05Xh", reached.address);
  o.detail = why + " at linear address " + place + " after " + std::to_string(o.instructions) +
             " instructions (no report: the run could not be repeated)";
  return run;
}

}  // namespace

IsolatedRun RunIsolated(sim::Machine& machine, const std::vector<uint8_t>& file, const Options& options,
                        const AfterRun& afterRun) {
  void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return internalError(std::string("cannot share memory: ") + std::strerror(errno));
  shared = new (page) Shared;
  Options watched = options;
  watched.progress = &shared->progress;

  ChildEnd end = inChild(watched, [&] {
    Outcome o = Run(machine, file, watched);
    return IsolatedRun{o, afterRun(machine, o)};
  });
  IsolatedRun result;
  if (end.run && exitedCleanly(end)) {
    result = *end.run;
  } else if (end.notStarted.empty() && (end.killed || (WIFSIGNALED(end.status) && shared->inLibrary))) {
    result = replay(machine, file, options, afterRun, end, shared->progress);
  } else if (end.notStarted.empty() && WIFSIGNALED(end.status) && !isFault(WTERMSIG(end.status))) {
    // Ended from outside (a broken pipe, an interrupt): so is this process.
    int signal = WTERMSIG(end.status);
    munmap(page, sizeof(Shared));
    shared = nullptr;
    ::signal(signal, SIG_DFL);
    raise(signal);
    return internalError("the emulation was ended by signal " + signalName(signal));
  } else {
    result = internalError(childFailure(end));
  }
  munmap(page, sizeof(Shared));
  shared = nullptr;
  return result;
}

}  // namespace emulator
