/* Strings made from bytes the caller has. */
#include "runtime/string_space.h"
#include "runtime/text.h"

void MakeString(String *result, const uint8_t *bytes, uint16_t length) {
  String *s = NewString(length);
  if (s->length != 0) memcpy(s->bytes, bytes, s->length);
  KeepNewString(result);
}

void TextOf(String *result, const char *text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  MakeString(result, (const uint8_t *)text, length);
}
