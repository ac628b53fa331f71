/* One line to standard output, the screen, the cursor, the bell, the keyboard
   and single bytes of memory. A failure is absorbed: the service does what it
   still can and returns. */
#ifndef RUNTIME_CONSOLE_H
#define RUNTIME_CONSOLE_H

#include "runtime/text.h"

/* Writes `text` and then a carriage return and line feed to standard output, in two writes. */
void PrintLine(const String *text);
/* PrintLine for each line of `lines`, in order: each line ends in a line
   feed, which is not printed, or, the last, in the NUL that ends the text. */
void PrintLines(const char *lines);
/* Blanks the displayed page in light grey on black and homes the cursor of page 0. */
void ClearScreen(void);
/* Puts the cursor of the displayed page at `row`, `column` (1-based). */
void LocateCursor(int16_t row, int16_t column);
void LocateCursorRow(int16_t row);       /* the column stays */
void LocateCursorColumn(int16_t column); /* the row stays */
/* Sounds the console bell once. */
void Beep(void);
/* The key waiting on standard input, taken out of it: one character, two
   (00h and the scan code) for an extended key, or the empty string when none waits. */
void PollKey(String *result);
/* Stores the low byte of `value` at `segment`:`offset`. */
void PokeByte(uint16_t segment, uint16_t offset, int16_t value);

#endif
