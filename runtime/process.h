// The life cycle of a program: its start, its end, and the values that live
// for the whole run.
#pragma once

#include <cstdint>

// The entry of a program: records the program segment prefix, gives back the
// memory the program does not need, and runs `mainFlow`; ends the program
// through EndProgram whether or not `mainFlow` returns.
[[noreturn]] void StartProgram(void (*mainFlow)());

// Ends the program with exit code 0. Nothing after it runs.
[[noreturn]] void EndProgram();

// The segment of the program segment prefix recorded by StartProgram.
uint16_t ProgramSegmentPrefix();
