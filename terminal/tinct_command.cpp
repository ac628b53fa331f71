// `tinct`: TINCT as a native command.
#include "runtime/process.h"
#include "terminal/native_command.h"
#include "unix/unix_options.h"
#include "tinct/colour_clear.h"

namespace {

const unix_command::CommandText Tinct = {
    "tinct",
    "Usage: tinct COLOUR [BEEPS]\n"
    "  or:  tinct /?\n"
    "  or:  tinct --help | --version\n"
    "Paint the terminal in one bright colour, as TINCT paints a DOS screen: clear\n"
    "it, fill rows 1 to 23 with solid blocks in COLOUR, sound the bell BEEPS times\n"
    "half a second apart, and leave the cursor at row 24, column 1.\n"
    "\n"
    "  COLOUR  BLUE, RED, GREEN, YELLOW or WHITE, or its first letter, any case\n"
    "  BEEPS   a number, rounded to the nearest whole one; none, 0 or less: silent\n"
    "\n"
    "The arguments are joined by single blanks into a DOS command tail of at most\n"
    "126 bytes. A question mark anywhere in it shows TINCT's own help; an unknown\n"
    "colour shows its error message and paints nothing. The exit code is 0, or 1\n"
    "when standard output does not take all that is written to it.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "More in the manual: man tinct\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (auto answered = unix_command::AnswerUnixOption(argc, argv, Tinct)) return *answered;
  return terminal::RunNativeCommand(argc, argv, [] { StartProgram(ColourClearMain); });
}
