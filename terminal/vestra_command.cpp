// `vestra`: VESTRA as a native command.
#include "runtime/process.h"
#include "terminal/native_command.h"
#include "unix/unix_options.h"
#include "vestra/port_table.h"

namespace {

const unix_command::CommandText Vestra = {
    "vestra",
    "Usage: vestra [/1] [/2] [/3] [/4] [/R1] [/R2] [/R3] [/R4]\n"
    "  or:  vestra /?\n"
    "  or:  vestra --help | --version\n"
    "Add serial ports to, or remove them from, the COM port table in the BIOS data\n"
    "area of a simulated PC, as VESTRA does on DOS, with one line for each change.\n"
    "\n"
    "  /1 ... /4   add COM1 (3F8h), COM2 (2F8h), COM3 (3E8h) or COM4 (2E8h)\n"
    "  /R1 .. /R4  remove that port: its entry becomes 0\n"
    "\n"
    "The switches are found anywhere in the arguments, in any case, with or\n"
    "without blanks between them; each acts once, the additions first, then the\n"
    "removals. A question mark anywhere shows VESTRA's own two help pages, a key\n"
    "between them. The simulated PC lasts for one run. The exit code is 0, or 1\n"
    "when standard output does not take all that is written to it.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "More in the manual: man vestra\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = unix_command::AnswerUnixOption(argc, argv, Vestra)) return *answered;
  return terminal::RunNativeCommand(argc, argv, [] { StartProgram(PortTableMain); });
}
