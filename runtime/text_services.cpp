#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/process.h"
#include "runtime/text.h"

namespace {

constexpr uint16_t CommandTailLength = 0x80;
constexpr uint16_t CommandTailBytes = 0x81;
constexpr uint16_t CommandTailCapacity = 127;

bool isTrimBlank(uint8_t byte) { return byte == ' ' || byte == 0x00; }

// A copy of `length` bytes of `s` from the 0-based `first`.
String piece(const String& s, uint16_t first, uint16_t length) {
  String result = String::OfLength(length);
  __builtin_memcpy(result.writableBytes(), s.bytes() + first, result.length());
  return result;
}

}  // namespace

String TextOf(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  return String(reinterpret_cast<const uint8_t*>(text), length);
}

String CommandTail() {
  uint16_t psp = ProgramSegmentPrefix();
  uint16_t length = platform::readByte(psp, CommandTailLength);
  if (length > CommandTailCapacity) length = CommandTailCapacity;
  uint16_t skipped = 0;
  while (skipped < length) {
    uint8_t byte = platform::readByte(psp, CommandTailBytes + skipped);
    if (byte != ' ' && byte != '\t') break;
    ++skipped;
  }
  String result = String::OfLength(length - skipped);
  uint8_t* out = result.writableBytes();
  for (uint16_t i = 0; i < result.length(); ++i) {
    out[i] = platform::readByte(psp, CommandTailBytes + skipped + i);
  }
  return result;
}

String UpperCase(const String& s) {
  String result = String::OfLength(s.length());
  uint8_t* out = result.writableBytes();
  const uint8_t* in = s.bytes();
  for (uint16_t i = 0; i < result.length(); ++i) {
    uint8_t byte = in[i];
    out[i] = (byte >= 'a' && byte <= 'z') ? byte - ('a' - 'A') : byte;
  }
  return result;
}

String TrimLeft(const String& s) {
  uint16_t first = 0;
  while (first < s.length() && isTrimBlank(s[first])) ++first;
  return piece(s, first, s.length() - first);
}

String TrimRight(const String& s) {
  uint16_t length = s.length();
  while (length > 0 && isTrimBlank(s[length - 1])) --length;
  return piece(s, 0, length);
}

String LeftText(const String& s, int16_t count) {
  uint16_t n = static_cast<uint16_t>(count);
  return piece(s, 0, n < s.length() ? n : s.length());
}

String MidText(const String& s, int16_t start, int16_t count) {
  uint16_t p = static_cast<uint16_t>(start);
  uint16_t n = static_cast<uint16_t>(count);
  if (p == 0 || p > s.length()) return String();
  uint16_t available = s.length() - p + 1;
  return piece(s, p - 1, n < available ? n : available);
}

int16_t FindBytes(const String& subject, const uint8_t* p, uint16_t patternLength, int16_t start) {
  uint16_t length = subject.length();
  if (patternLength == 0) {
    return static_cast<uint16_t>(start) <= length ? start : 0;
  }
  if (start < 1 || static_cast<uint16_t>(start) > length) return 0;
  if (patternLength > length) return 0;
  const uint8_t* s = subject.bytes();
  uint16_t lastStart = length - patternLength + 1;
  for (uint16_t q = static_cast<uint16_t>(start); q <= lastStart; ++q) {
    uint16_t matched = 0;
    while (matched < patternLength && s[q - 1 + matched] == p[matched]) ++matched;
    if (matched == patternLength) return static_cast<int16_t>(q);
  }
  return 0;
}

Ordering CompareText(const String& a, const String& b) {
  uint16_t shorter = a.length() < b.length() ? a.length() : b.length();
  const uint8_t* x = a.bytes();
  const uint8_t* y = b.bytes();
  for (uint16_t i = 0; i < shorter; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? Ordering::Less : Ordering::Greater;
  }
  if (a.length() == b.length()) return Ordering::Equal;
  return a.length() < b.length() ? Ordering::Less : Ordering::Greater;
}

Ordering CompareLong(int32_t a, int32_t b) {
  if (a == b) return Ordering::Equal;
  return a < b ? Ordering::Less : Ordering::Greater;
}
