#include "runtime/text.h"

int8_t CompareText(const String *a, const String *b) {
  uint16_t shorter = a->length < b->length ? a->length : b->length;
  uint16_t i;
  for (i = 0; i < shorter; ++i) {
    uint8_t x = a->bytes[i];
    uint8_t y = b->bytes[i];
    if (x != y) return x < y ? OrderingLess : OrderingGreater;
  }
  if (a->length == b->length) return OrderingEqual;
  return a->length < b->length ? OrderingLess : OrderingGreater;
}
