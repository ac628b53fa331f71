#include "vestra/texts.h"

/* TINCT_VESTRA_VERSION, the project's version, comes from the build. */

const char Banner[] = "VESTRA " TINCT_VESTRA_VERSION " - COM port table utility of the Tinct and Vestra Project";

const char HelpPageOne[] =
    "Vestra COM Port Table Utility, version " TINCT_VESTRA_VERSION ", by the Tinct and Vestra Project\n"
    "\n"
    "This utility is used to add and delete COM ports from the device table.\n"
    "\n"
    "Usage:  VESTRA [/1][/2][/3][/4][/R1][/R2][/R3][/R4]\n"
    "\n"
    "/1 ... /4    Adds that specified com port to the device table.\n"
    "/R1 .. /R4   Removes that specified com port.\n"
    "\n"
    "Commands can be mixed together:  Example:  VESTRA /3 /4\n"
    "\n";

const char HelpPageTwo[] =
    "Distribution terms: the MIT License\n"
    "Copyright (c) 2026 the Tinct and Vestra Project. Vestra is free: anyone\n"
    "may use, copy, change, merge, publish, distribute, sublicense and sell\n"
    "copies of it, free of charge and without restriction.\n"
    "\n"
    "Whoever gets a copy has the same rights and may pass them on, on one\n"
    "condition: the copyright notice above and these terms must be included\n"
    "in all copies or substantial portions of the program.\n"
    "\n"
    "The terms cover the program and its documentation in every form: the\n"
    "DOS executable, the command for a terminal and their source code,\n"
    "changed or unchanged.\n"
    "\n"
    "The full text of the licence comes with the program.\n"
    "\n"
    "DISCLAIMER: THE PROGRAM IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY\n"
    "KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL\n"
    "THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR\n"
    "OTHER LIABILITY ARISING FROM, OUT OF OR IN CONNECTION WITH THE PROGRAM.\n";
