// The fixed lines the programs print, written out as the programs must print
// them: VESTRA's banner and the help texts. The help's title lines are each
// program's own wording and are checked separately.
#pragma once

#include <string>
#include <vector>

namespace expected_texts {

// The line VESTRA prints first on every run.
inline const std::string VestraBanner = "VESTRA 1.0 - COM port table utility of the Tinct and Vestra Project";

// Lines 2 to 14 of TINCT's help.
inline const std::vector<std::string> TinctHelpAfterTitle = {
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

// Lines 2 to 11 of VESTRA's help page 1.
inline const std::vector<std::string> VestraPageOneAfterTitle = {
    "",
    "This utility is used to add and delete COM ports from the device table.",
    "",
    "Usage:  VESTRA [/1][/2][/3][/4][/R1][/R2][/R3][/R4]",
    "",
    "/1 ... /4    Adds that specified com port to the device table.",
    "/R1 .. /R4   Removes that specified com port.",
    "",
    "Commands can be mixed together:  Example:  VESTRA /3 /4",
    "",
};

}  // namespace expected_texts
