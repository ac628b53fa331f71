#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/process.h"
#include "runtime/string_space.h"
#include "runtime/text.h"

/* The length byte may claim more than DOS stores; no more than this is read. */
#define CommandTailCapacity ((uint16_t)127)

static bool IsTrimBlank(uint8_t byte) { return byte == ' ' || byte == 0x00; }

/* A copy of `length` bytes of `s` from the 0-based `first`. */
static void Piece(String *result, const String *s, uint16_t first, uint16_t length) {
  String *made = NewString(length);
  /* Read after the claim: a compaction may have moved the bytes of `s`. */
  if (made->length != 0) memcpy(made->bytes, s->bytes + first, made->length);
  KeepNewString(result);
}

void TextOf(String *result, const char *text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  MakeString(result, (const uint8_t *)text, length);
}

void CommandTail(String *result) {
  uint16_t psp = ProgramSegmentPrefix();
  uint16_t length = ReadRealByte(psp, PspCommandTailLength);
  uint16_t skipped = 0;
  uint16_t i;
  if (length > CommandTailCapacity) length = CommandTailCapacity;
  while (skipped < length) {
    uint8_t byte = ReadRealByte(psp, (uint16_t)(PspCommandTail + skipped));
    if (byte != ' ' && byte != '\t') break;
    ++skipped;
  }
  StringOfLength(result, (uint16_t)(length - skipped));
  for (i = 0; i < result->length; ++i) {
    result->bytes[i] = ReadRealByte(psp, (uint16_t)(PspCommandTail + skipped + i));
  }
}

void UpperCase(String *result, const String *s) {
  uint16_t i;
  Piece(result, s, 0, s->length);
  for (i = 0; i < result->length; ++i) {
    uint8_t byte = result->bytes[i];
    if (byte >= 'a' && byte <= 'z') result->bytes[i] = (uint8_t)(byte - ('a' - 'A'));
  }
}

void TrimLeft(String *result, const String *s) {
  uint16_t first = 0;
  while (first < s->length && IsTrimBlank(s->bytes[first])) ++first;
  Piece(result, s, first, (uint16_t)(s->length - first));
}

void TrimRight(String *result, const String *s) {
  uint16_t length = s->length;
  while (length > 0 && IsTrimBlank(s->bytes[length - 1])) --length;
  Piece(result, s, 0, length);
}

void LeftText(String *result, const String *s, int16_t count) {
  uint16_t n = (uint16_t)count;
  Piece(result, s, 0, n < s->length ? n : s->length);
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
  Piece(result, s, (uint16_t)(p - 1), n < available ? n : available);
}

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

int8_t CompareLong(int32_t a, int32_t b) {
  if (a == b) return OrderingEqual;
  return a < b ? OrderingLess : OrderingGreater;
}
