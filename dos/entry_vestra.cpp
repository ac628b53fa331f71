/* VESTRA.EXE: the start-up code calls this once the data is ready. */
#include "runtime/process.h"
#include "vestra/port_table.h"

void ProgramEntry(void) { StartProgram(PortTableMain); }
