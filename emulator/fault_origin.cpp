#include "emulator/fault_origin.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/ucontext.h>

#include <cstring>
#include <iterator>

namespace emulator {

namespace {

constexpr int FaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// What the handler needs: it can be given nothing but the signal.
FaultRecord* record = nullptr;
struct sigaction previousActions[std::size(FaultSignals)];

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

// From the interrupted instruction outwards, the first frame that is in the
// CPU library or in this program decides. Code that unicorn generated has no
// symbols and no unwind information, so a stack that shows neither ends in
// it. (An abort on purpose, by the CPU library or by a sanitizer finding
// something in our code, is decided the same way.)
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
  for (size_t i = 0; i < std::size(FaultSignals); ++i) {
    // Ours: whatever handled it before (a sanitizer's report) takes it over.
    if (FaultSignals[i] == signal && !library) sigaction(signal, &previousActions[i], nullptr);
  }
  if (library) {
    record->inCpuLibrary = true;
    ::signal(signal, SIG_DFL);
  }
  // Returning runs the faulting instruction again under the new action; an
  // abort raised on purpose is raised once more.
  if (signal == SIGABRT || signal == SIGTRAP || signal == SIGSYS) raise(signal);
}

}  // namespace

void WatchFaults(FaultRecord* where) {
  record = where;
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now, not inside a signal handler
  struct sigaction action {};
  action.sa_sigaction = onFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER | SA_SIGINFO;
  for (size_t i = 0; i < std::size(FaultSignals); ++i) sigaction(FaultSignals[i], &action, &previousActions[i]);
}

}  // namespace emulator
