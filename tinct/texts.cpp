#include "tinct/texts.h"

/* TINCT_VESTRA_VERSION, the project's version, comes from the build. */

const char HelpScreen[] =
    "TINCT " TINCT_VESTRA_VERSION " - paints the screen in one bright colour - Tinct and Vestra Project\n"
    "\n"
    "Usage:  TINCT [BLUE][GREEN][RED][YELLOW][WHITE] {BEEP COUNT}\n"
    "\n"
    "Example:   TINCT RED 5    Clear screen to RED and beep 5 times\n"
    "           TINCT BLUE     Clear screen to BLUE and end\n"
    "           TINCT B 2      Clear screen to BLUE and beep 2 times\n"
    "\n"
    "Note:  1.  You can specify the color alone to clear the screen\n"
    "       2.  If you want a beep, you must place ONE space between\n"
    "           the color and the beep count\n"
    "       3.  This program can not beep without clearing the screen\n"
    "\n"
    "\n";

const char ErrorMessage[] =
    "\n"
    "ERROR:  Type TINCT /? for help!\n"
    "\n";
