#include "runtime/string_space.h"
#include "runtime/text.h"

void UpperCase(String *result, const String *s) {
  uint16_t i;
  KeepPiece(result, s, 0, s->length);
  for (i = 0; i < result->length; ++i) {
    uint8_t byte = result->bytes[i];
    if (byte >= 'a' && byte <= 'z') result->bytes[i] = (uint8_t)(byte - ('a' - 'A'));
  }
}
