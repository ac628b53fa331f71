#include "runtime/string_space.h"
#include "runtime/text.h"

void AssignString(String *variable, const String *value) {
  String *s = NewString(value->length);
  /* Read after the claim: a compaction may have moved the value's bytes. */
  if (s->length != 0) memcpy(s->bytes, value->bytes, s->length);
  KeepNewString(variable);
}
