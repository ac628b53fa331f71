// `vestra`: VESTRA as a native command.
#include "runtime/process.h"
#include "terminal/native_command.h"
#include "vestra/port_table.h"

int main(int argc, char** argv) {
  return terminal::RunNativeCommand(argc, argv, [] { StartProgram(PortTableMain); });
}
