/* How the text services make a result: the new string is claimed and filled
   first, and only then replaces its variable's old value, so the variable may
   be one of the arguments. */
#ifndef RUNTIME_STRING_SPACE_H
#define RUNTIME_STRING_SPACE_H

#include "runtime/text.h"

/* The string being made, with `length` bytes claimed for it, or none when
   they do not fit. The bytes of every other string may have moved. */
String *NewString(uint16_t length);
/* The string being made becomes the value of `variable`. */
void KeepNewString(String *variable);

#endif
