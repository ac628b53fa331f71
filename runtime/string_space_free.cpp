#include "runtime/string_space.h"
#include "runtime/text.h"

uint16_t StringSpaceFree(void) {
  String *s;
  uint16_t used = 0;
  for (s = stringSpace.first; s != NULL; s = s->next) used = (uint16_t)(used + s->length);
  return (uint16_t)(StringSpaceSize - used);
}
