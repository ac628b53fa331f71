#include "platform/platform.h"
#include "runtime/text.h"

// Strings are kept in the order of their bytes in the space: a new string is
// always placed after every other, and compaction keeps the order. So the
// list of live strings is sorted by offset, and compaction is a single sweep.
// The list is linked forward only: a string that goes is looked for from the
// first, which for the handful of strings alive at once is quickly done.
struct StringSpace {
  String* first;
  String* last;
  uint16_t top;  // bytes in use up to here; beyond it all is free
};

namespace {
// A string's bytes are always written before they are read, so the space
// itself needs no clearing at start-up; its bookkeeping does.
uint8_t spaceBytes[StringSpaceSize] PROGRAM_SCRATCH;
StringSpace space PROGRAM_STATE;
}

struct StringSpaceAccess {
  static void compact() {
    uint16_t position = 0;
    for (String* s = space.first; s != nullptr; s = s->next_) {
      uint8_t* to = spaceBytes + position;
      if (s->bytes_ != to) {
        // Bytes only ever move down, so a forward copy is safe.
        for (uint16_t i = 0; i < s->length_; ++i) to[i] = s->bytes_[i];
        s->bytes_ = to;
      }
      position += s->length_;
    }
    space.top = position;
  }

  // The link that points at `s`, a live string: the list's head or the next of
  // the string before it, which is left in `before` (null for the first).
  static String** linkTo(const String* s, String*& before) {
    before = nullptr;
    String** link = &space.first;
    while (*link != s) {
      before = *link;
      link = &before->next_;
    }
    return link;
  }

  static bool fits(uint16_t length) { return length <= static_cast<uint16_t>(StringSpaceSize - space.top); }

  static uint16_t unused() {
    uint32_t used = 0;
    for (String* s = space.first; s != nullptr; s = s->next_) used += s->length_;
    return static_cast<uint16_t>(StringSpaceSize - used);
  }
};

__attribute__((noipa)) String::String(const uint8_t* bytes, uint16_t length) : String(Claimed(), length) {
  __builtin_memcpy(bytes_, bytes, length_);
}

String::String(const String& other) : String(Claimed(), other.length_) {
  __builtin_memcpy(bytes_, other.bytes_, length_);
}

String::String(String&& other) noexcept { takeOver(other); }

String& String::operator=(const String& other) {
  if (this != &other) {
    release();
    claim(other.length_);
    __builtin_memcpy(bytes_, other.bytes_, length_);
  }
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    release();
    takeOver(other);
  }
  return *this;
}

String::~String() { release(); }

String String::OfLength(uint16_t length) {
  return String(Claimed(), length);
}


void String::claim(uint16_t length) {
  next_ = nullptr;
  bytes_ = const_cast<uint8_t*>(NoBytes);
  length_ = 0;
  if (length == 0 || length > MaximumLength) return;
  if (!StringSpaceAccess::fits(length)) StringSpaceAccess::compact();
  // A string that does not fit even after compaction stays empty; nothing is
  // written outside the space.
  if (!StringSpaceAccess::fits(length)) return;
  bytes_ = spaceBytes + space.top;
  length_ = length;
  space.top += length;
  if (space.last != nullptr) space.last->next_ = this; else space.first = this;
  space.last = this;
}

void String::release() {
  if (length_ == 0) return;
  String* before;
  *StringSpaceAccess::linkTo(this, before) = next_;
  if (next_ == nullptr) {
    space.last = before;
    // The last string's bytes can be handed out again at once.
    space.top = before != nullptr ? static_cast<uint16_t>(before->bytes_ - spaceBytes + before->length_) : 0;
  }
  next_ = nullptr;
  bytes_ = const_cast<uint8_t*>(NoBytes);
  length_ = 0;
}

// Takes over the bytes of `other`, which becomes empty; this string must be empty.
void String::takeOver(String& other) {
  bytes_ = other.bytes_;
  length_ = other.length_;
  next_ = other.next_;
  if (length_ != 0) {
    String* before;
    *StringSpaceAccess::linkTo(&other, before) = this;
    if (next_ == nullptr) space.last = this;
  }
  other.next_ = nullptr;
  other.bytes_ = const_cast<uint8_t*>(NoBytes);
  other.length_ = 0;
}

uint16_t StringSpaceFree() { return StringSpaceAccess::unused(); }
