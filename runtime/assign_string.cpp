#include "runtime/string_space.h"
#include "runtime/text.h"

void AssignString(String *variable, const String *value) { KeepPiece(variable, value, 0, value->length); }
