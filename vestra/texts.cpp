#include "vestra/texts.h"

const char* const Banner = "VESTRA 1.0 - COM port table utility of the Tinct and Vestra Project";

const char* const HelpPageOne[HelpPageOneLines] = {
    "Vestra COM Port Table Utility, version 1.0, by the Tinct and Vestra Project",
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

const char* const HelpPageTwo[HelpPageTwoLines] = {
    "Distribution terms",
    "Vestra is free software of the Tinct and Vestra Project. You may use",
    "it on any number of machines, at home, at work or at school, without",
    "paying anything and without asking anyone first.",
    "",
    "You may copy it and give it away, on its own or in a collection, as",
    "long as the program is whole and unchanged and this text comes with",
    "it. You may not sell it, though you may charge for the disk.",
    "",
    "If you change the program, give the changed version a name of its",
    "own, so that nobody mistakes it for this one, and say that it is",
    "based on Vestra.",
    "",
    "Reports of faults and ideas for it are welcome at the project.",
    "",
    "DISCLAIMER: THIS PROGRAM IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY",
    "KIND, EXPRESS OR IMPLIED, INCLUDING FITNESS FOR A PARTICULAR PURPOSE.",
    "IT CHANGES A TABLE THE BIOS KEEPS IN MEMORY; YOU USE IT AT YOUR OWN",
    "RISK. THE AUTHORS ARE NOT LIABLE FOR ANY LOSS OR DAMAGE THAT COMES",
    "FROM ITS USE OR FROM BEING UNABLE TO USE IT.",
};
