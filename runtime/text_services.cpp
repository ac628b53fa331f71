/* The services that make a new string from part of another: trimming and cutting. */
#include "platform/platform.h"
#include "runtime/string_space.h"
#include "runtime/text.h"

static bool IsTrimBlank(uint8_t byte) { return byte == ' ' || byte == 0x00; }

void TrimLeft(String *result, const String *s) {
  uint16_t first = 0;
  while (first < s->length && IsTrimBlank(s->bytes[first])) ++first;
  KeepPiece(result, s, first, (uint16_t)(s->length - first));
}

void TrimRight(String *result, const String *s) {
  uint16_t length = s->length;
  while (length > 0 && IsTrimBlank(s->bytes[length - 1])) --length;
  KeepPiece(result, s, 0, length);
}

void LeftText(String *result, const String *s, int16_t count) {
  uint16_t n = (uint16_t)count;
  KeepPiece(result, s, 0, n < s->length ? n : s->length);
}

void MidText(String *result, const String *s, int16_t start, int16_t count) {
  uint16_t p = (uint16_t)start;
  uint16_t n = (uint16_t)count;
  uint16_t available;
  if (p == 0 || p > s->length) {
    ReleaseString(result);
    return;
  }
  available = (uint16_t)(s->length - p + 1);
  KeepPiece(result, s, (uint16_t)(p - 1), n < available ? n : available);
}
