/* How the text services make a result: the new string is claimed and filled
   first, and only then replaces its variable's old value, so the variable may
   be one of the arguments. */
#ifndef RUNTIME_STRING_SPACE_H
#define RUNTIME_STRING_SPACE_H

#include "runtime/text.h"

/* The live strings, in the order of their bytes in the space. */
struct StringSpace {
  String *first;
  String *last;
  uint16_t top; /* bytes in use up to here; beyond it all is free */
};
extern struct StringSpace stringSpace;

/* The string being made, with `length` bytes claimed for it, or none when
   they do not fit. The bytes of every other string may have moved. */
String *NewString(uint16_t length);
/* The string being made becomes the value of `variable`. */
void KeepNewString(String *variable);
/* `variable` holds a copy of `length` bytes of `s` from the 0-based `first`. */
void KeepPiece(String *variable, const String *s, uint16_t first, uint16_t length);

#endif
