// Whose fault a crash of the emulation process is: the CPU library's (unicorn
// aborting or crashing on a program's code, which makes it a fault of the
// program) or our own (a fault, or a sanitizer's finding, in dosrun's code).
// Decided by a signal handler in the process that runs the emulation.
#pragma once

namespace emulator {

// Written by the handler; kept in memory that the watching process shares.
struct FaultRecord {
  bool inCpuLibrary = false;  // the fault that ended the process came from inside the CPU library
};

// From now on in this process: a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT, SIGTRAP or SIGSYS) inside the CPU library is recorded in
// `record` and ends the process by its signal; one in our own code goes to
// whatever handled it before (a sanitizer, which reports it), unrecorded.
void WatchFaults(FaultRecord* record);

}  // namespace emulator
