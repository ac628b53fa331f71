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

// VESTRA's help page 2: the MIT terms and the disclaimer.
inline const std::vector<std::string> VestraPageTwo = {
    "Distribution terms: the MIT License",
    "Copyright (c) 2026 the Tinct and Vestra Project. Vestra is free: anyone",
    "may use, copy, change, merge, publish, distribute, sublicense and sell",
    "copies of it, free of charge and without restriction.",
    "",
    "Whoever gets a copy has the same rights and may pass them on, on one",
    "condition: the copyright notice above and these terms must be included",
    "in all copies or substantial portions of the program.",
    "",
    "The terms cover the program and its documentation in every form: the",
    "DOS executable, the command for a terminal and their source code,",
    "changed or unchanged.",
    "",
    "The full text of the licence comes with the program.",
    "",
    "DISCLAIMER: THE PROGRAM IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY",
    "KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO MERCHANTABILITY,",
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL",
    "THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR",
    "OTHER LIABILITY ARISING FROM, OUT OF OR IN CONNECTION WITH THE PROGRAM.",
};

}  // namespace expected_texts
