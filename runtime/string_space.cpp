/* Strings are kept in the order of their bytes in the space: a new string is
   always placed after every other, and compaction keeps the order. So the
   list of live strings is sorted by offset, and compaction is a single sweep.
   The list is linked both ways, so that a string goes from it at once. */
#include "platform/platform.h"
#include "runtime/string_space.h"
#include "runtime/text.h"

struct StringSpace stringSpace PROGRAM_STATE;

/* The string being made, before it replaces its variable's old value: a
   service may read its argument from that variable. */
static String made PROGRAM_STATE;

static void Compact(void) {
  String *s;
  uint8_t *to = StringSpaceBytes;
  for (s = stringSpace.first; s != NULL; s = s->next) {
    /* Bytes only ever move down, so a forward copy of one byte after
       another is safe where the two places overlap. */
    const uint8_t *from = s->bytes;
    uint16_t left = s->length;
    s->bytes = to;
    for (; left != 0; --left) *to++ = *from++;
  }
  stringSpace.top = (uint16_t)(to - StringSpaceBytes);
}

/* Claims `length` bytes for `s`, which holds nothing, as the last string;
   `s` stays empty when they do not fit even after compaction: nothing is
   written outside the space. */
static void Claim(String *s, uint16_t length) {
  s->length = 0;
  if (length == 0 || length > StringMaximumLength) return;
  if (length > (uint16_t)(StringSpaceSize - stringSpace.top)) Compact();
  if (length > (uint16_t)(StringSpaceSize - stringSpace.top)) return;
  s->bytes = StringSpaceBytes + stringSpace.top;
  s->length = length;
  stringSpace.top = (uint16_t)(stringSpace.top + length);
  s->next = NULL;
  s->previous = stringSpace.last;
  if (stringSpace.last != NULL) {
    stringSpace.last->next = s;
  } else {
    stringSpace.first = s;
  }
  stringSpace.last = s;
}

void ReleaseString(String *variable) {
  String *previous = variable->previous;
  String *next = variable->next;
  if (variable->length == 0) return;
  variable->length = 0;
  if (previous != NULL) {
    previous->next = next;
  } else {
    stringSpace.first = next;
  }
  if (next != NULL) {
    next->previous = previous;
    return;
  }
  stringSpace.last = previous;
  /* The last string's bytes can be handed out again at once. */
  stringSpace.top = previous != NULL ? (uint16_t)(previous->bytes + previous->length - StringSpaceBytes) : 0;
}

String *NewString(uint16_t length) {
  Claim(&made, length);
  return &made;
}

void KeepNewString(String *variable) {
  ReleaseString(variable);
  if (made.length == 0) return;
  /* The string made is the last, and takes the variable's place in the list. */
  variable->bytes = made.bytes;
  variable->length = made.length;
  variable->next = NULL;
  variable->previous = made.previous;
  if (made.previous != NULL) {
    made.previous->next = variable;
  } else {
    stringSpace.first = variable;
  }
  stringSpace.last = variable;
  made.length = 0;
}

void StringOfLength(String *result, uint16_t length) {
  NewString(length);
  KeepNewString(result);
}

void KeepPiece(String *result, const String *s, uint16_t first, uint16_t length) {
  String *made = NewString(length);
  /* Read after the claim: a compaction may have moved the bytes of `s`. */
  if (made->length != 0) memcpy(made->bytes, s->bytes + first, made->length);
  KeepNewString(result);
}
