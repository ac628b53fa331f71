/* PROBE.EXE: the start-up code calls this once the data is ready. */
#include "runtime/process.h"
#include "tests/dos/services/service_probe.h"

void ProgramEntry(void) { StartProgram(ServiceProbeMain); }
