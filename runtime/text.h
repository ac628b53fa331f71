// Counted strings in one shared string space, and the text services the
// programs are written against.
#pragma once

#include <cstddef>
#include <cstdint>

// A counted sequence of bytes kept in the string space. Every live String owns
// its bytes there; when the space runs out it is compacted, so the bytes of a
// String may move whenever another String is made.
class String {
 public:
  static constexpr uint16_t MaximumLength = 32766;

  constexpr String() : next_(nullptr), bytes_(const_cast<uint8_t*>(NoBytes)), length_(0) {}
  template <size_t N>
  String(const char (&literal)[N]) : String(reinterpret_cast<const uint8_t*>(literal), N - 1) {}
  String(const uint8_t* bytes, uint16_t length);
  String(const String& other);
  String(String&& other) noexcept;
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  ~String();

  // A string of `length` bytes for a service to fill in. When the string space
  // cannot hold it, the result is the empty string.
  static String OfLength(uint16_t length);

  uint16_t length() const { return length_; }
  // Valid until the next String is made.
  const uint8_t* bytes() const { return bytes_; }
  uint8_t* writableBytes() { return bytes_; }
  uint8_t operator[](uint16_t index) const { return bytes()[index]; }

 private:
  friend struct StringSpaceAccess;
  // A string of `length` bytes claimed in the space: claim sets every field,
  // so nothing is set before it.
  struct Claimed {};
  String(Claimed, uint16_t length) { claim(length); }
  void claim(uint16_t length);
  void release();
  void takeOver(String& other);

  // Where an empty string points: no byte of it is ever read or written.
  static constexpr uint8_t NoBytes[1] = {};

  String* next_;
  // In the string space, or NoBytes when empty. A pointer rather than an
  // offset, so that reaching the bytes is a single load.
  uint8_t* bytes_;
  uint16_t length_;
};

// A string of the bytes of `text` up to its terminating NUL.
String TextOf(const char* text);

enum class Ordering : int8_t { Less = -1, Equal = 0, Greater = 1 };

// The command tail of the running program without its leading spaces and tabs.
String CommandTail();
String UpperCase(const String& s);
String TrimLeft(const String& s);
String TrimRight(const String& s);
String LeftText(const String& s, int16_t count);
String MidText(const String& s, int16_t start, int16_t count);
// FindText with the pattern given as `length` bytes at `pattern`.
int16_t FindBytes(const String& subject, const uint8_t* pattern, uint16_t length, int16_t start = 1);
inline int16_t FindText(const String& subject, const String& pattern, int16_t start = 1) {
  return FindBytes(subject, pattern.bytes(), pattern.length(), start);
}
// A literal pattern is searched for where it stands, without a copy in the string space.
template <size_t N>
int16_t FindText(const String& subject, const char (&pattern)[N], int16_t start = 1) {
  return FindBytes(subject, reinterpret_cast<const uint8_t*>(pattern), N - 1, start);
}
Ordering CompareText(const String& a, const String& b);
Ordering CompareLong(int32_t a, int32_t b);

// Bytes of the string space that no live string holds.
uint16_t StringSpaceFree();
constexpr uint32_t StringSpaceSize = 32768;
