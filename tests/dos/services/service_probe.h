/* PROBE.EXE, a test-only program: runs the number and text services of the
   run-time on pseudo-random inputs and prints one line of results for each,
   so that a test can compare what the DOS build and the native build print.
   Written in the same part of C++ as the program code (platform/subset.h). */
#ifndef TESTS_DOS_SERVICES_SERVICE_PROBE_H
#define TESTS_DOS_SERVICES_SERVICE_PROBE_H

#include "platform/subset.h"

/* The command tail is a seed, a count and, optionally, a 1 that asks for
   the inputs, in decimal, separated by blanks. Prints `count` lines, the
   first numbered 0, each of the form
     <number> [<inputs>] | <results>
   with every field in hexadecimal (service_probe.cpp has them in full), and
   returns. The same seed gives the same inputs, and so the same lines, in
   both builds. */
void ServiceProbeMain(void);

#endif
