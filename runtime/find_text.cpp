#include "runtime/text.h"

int16_t FindBytes(const String *subject, const uint8_t *pattern, uint16_t patternLength, int16_t start) {
  uint16_t length = subject->length;
  const uint8_t *at;
  const uint8_t *last;
  uint16_t matched;
  if (patternLength == 0) return (uint16_t)start <= length ? start : 0;
  if (start < 1 || (uint16_t)start > length || patternLength > length) return 0;
  at = subject->bytes + (uint16_t)(start - 1);
  last = subject->bytes + (uint16_t)(length - patternLength);
  for (; at <= last; ++at) {
    /* The first byte alone rules out most places. */
    if (*at != *pattern) continue;
    matched = 1;
    while (matched < patternLength && at[matched] == pattern[matched]) ++matched;
    if (matched == patternLength) return (int16_t)(at - subject->bytes + 1);
  }
  return 0;
}

int16_t FindText(const String *subject, const String *pattern, int16_t start) {
  return FindBytes(subject, pattern->bytes, pattern->length, start);
}
