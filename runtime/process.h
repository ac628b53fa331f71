/* The life cycle of a program: its start, its end, and the values that live
   for the whole run. */
#ifndef RUNTIME_PROCESS_H
#define RUNTIME_PROCESS_H

#include "platform/subset.h"

/* The entry of a program: records the program segment prefix, gives back the
   memory the program does not need, and runs `mainFlow`; ends the program
   through EndProgram whether or not `mainFlow` returns. */
NORETURN void StartProgram(void (*mainFlow)(void));

/* Ends the program with exit code 0. Nothing after it runs. */
NORETURN void EndProgram(void);

/* The segment of the program segment prefix recorded by StartProgram. */
uint16_t ProgramSegmentPrefix(void);

#endif
