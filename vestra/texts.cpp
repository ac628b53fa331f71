#include "vestra/texts.h"

const char Banner[] = "VESTRA 1.0 - COM port table utility of the Tinct and Vestra Project";

const char HelpPageOne[] =
    "Vestra COM Port Table Utility, version 1.0, by the Tinct and Vestra Project\n"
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
    "Distribution terms\n"
    "Vestra is free software of the Tinct and Vestra Project. You may use\n"
    "it on any number of machines, at home, at work or at school, without\n"
    "paying anything and without asking anyone first.\n"
    "\n"
    "You may copy it and give it away, on its own or in a collection, as\n"
    "long as the program is whole and unchanged and this text comes with\n"
    "it. You may not sell it, though you may charge for the disk.\n"
    "\n"
    "If you change the program, give the changed version a name of its\n"
    "own, so that nobody mistakes it for this one, and say that it is\n"
    "based on Vestra.\n"
    "\n"
    "Reports of faults and ideas for it are welcome at the project.\n"
    "\n"
    "DISCLAIMER: THIS PROGRAM IS PROVIDED AS IS, WITHOUT WARRANTY OF ANY\n"
    "KIND, EXPRESS OR IMPLIED, INCLUDING FITNESS FOR A PARTICULAR PURPOSE.\n"
    "IT CHANGES A TABLE THE BIOS KEEPS IN MEMORY; YOU USE IT AT YOUR OWN\n"
    "RISK. THE AUTHORS ARE NOT LIABLE FOR ANY LOSS OR DAMAGE THAT COMES\n"
    "FROM ITS USE OR FROM BEING UNABLE TO USE IT.\n";
