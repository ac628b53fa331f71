// VESTRA.EXE: the start-up code calls this once the stack and data are ready.
#include "runtime/process.h"
#include "vestra/port_table.h"

extern "C" [[noreturn]] void ProgramEntry() { StartProgram(PortTableMain); }
