#include "runtime/text.h"

int16_t FindBytes(const String *subject, const uint8_t *pattern, uint16_t patternLength, int16_t start) {
  uint16_t length = subject->length;
  uint16_t lastStart;
  uint16_t q;
  if (patternLength == 0) return (uint16_t)start <= length ? start : 0;
  if (start < 1 || (uint16_t)start > length || patternLength > length) return 0;
  lastStart = (uint16_t)(length - patternLength + 1);
  for (q = (uint16_t)start; q <= lastStart; ++q) {
    uint16_t matched = 0;
    while (matched < patternLength && subject->bytes[q - 1 + matched] == pattern[matched]) ++matched;
    if (matched == patternLength) return (int16_t)q;
  }
  return 0;
}

int16_t FindText(const String *subject, const String *pattern, int16_t start) {
  return FindBytes(subject, pattern->bytes, pattern->length, start);
}
