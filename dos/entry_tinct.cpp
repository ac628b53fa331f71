// TINCT.EXE: the start-up code calls this once the stack and data are ready.
#include "runtime/process.h"
#include "tinct/colour_clear.h"

extern "C" [[noreturn]] void ProgramEntry() { StartProgram(ColourClearMain); }
