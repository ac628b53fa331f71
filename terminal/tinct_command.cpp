// `tinct`: TINCT as a native command.
#include "runtime/process.h"
#include "terminal/native_command.h"
#include "tinct/colour_clear.h"

int main(int argc, char** argv) {
  return terminal::RunNativeCommand(argc, argv, [] { StartProgram(ColourClearMain); });
}
