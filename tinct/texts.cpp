#include "tinct/texts.h"

const char* const HelpScreen[HelpLines] = {
    "TINCT 1.0 - paints the screen in one bright colour - Tinct and Vestra Project",
    "",
    "Usage:  TINCT [BLUE][GREEN][RED][YELLOW][WHITE] {BEEP COUNT}",
    "",
    "Example:   TINCT RED 5    Clear screen to RED and beep 5 times",
    "           TINCT BLUE     Clear screen to BLUE and end",
    "           TINCT B 2      Clear screen to BLUE and beep 2 times",
    "",
    "Note:  1.  You can specify the color alone to clear the screen",
    "       2.  If you want a beep, you must place ONE space between",
    "           the color and the beep count",
    "       3.  This program can not beep without clearing the screen",
    "",
    "",
};

const char* const ErrorMessage[ErrorLines] = {
    "",
    "ERROR:  Type TINCT /? for help!",
    "",
};
