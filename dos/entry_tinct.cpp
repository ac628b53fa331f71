/* TINCT.EXE: the start-up code calls this once the data is ready. */
#include "runtime/process.h"
#include "tinct/colour_clear.h"

void ProgramEntry(void) { StartProgram(ColourClearMain); }
