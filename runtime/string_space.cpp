/* Strings are kept in the order of their bytes in the space: a new string is
   always placed after every other, and compaction keeps the order. So the
   list of live strings is sorted by offset, and compaction is a single sweep.
   The list is linked forward only: a string that goes is looked for from the
   first, which for the handful of strings alive at once is quickly done. */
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
    /* Bytes only ever move down, so a forward copy is safe. */
    if (s->bytes != to) memcpy(to, s->bytes, s->length);
    s->bytes = to;
    to += s->length;
  }
  stringSpace.top = (uint16_t)(to - StringSpaceBytes);
}

/* Claims `length` bytes for `s`, which holds nothing; `s` stays empty when
   they do not fit even after compaction: nothing is written outside the space. */
static void Claim(String *s, uint16_t length) {
  s->next = NULL;
  s->length = 0;
  if (length == 0 || length > StringMaximumLength) return;
  if (length > (uint16_t)(StringSpaceSize - stringSpace.top)) Compact();
  if (length > (uint16_t)(StringSpaceSize - stringSpace.top)) return;
  s->bytes = StringSpaceBytes + stringSpace.top;
  s->length = length;
  stringSpace.top = (uint16_t)(stringSpace.top + length);
  if (stringSpace.last != NULL) {
    stringSpace.last->next = s;
  } else {
    stringSpace.first = s;
  }
  stringSpace.last = s;
}

/* The variable whose `next` points at `s`, a live string; NULL for the first. */
static String *Before(const String *s) {
  String *before = NULL;
  String *at = stringSpace.first;
  while (at != s) {
    before = at;
    at = at->next;
  }
  return before;
}

void ReleaseString(String *variable) {
  String *before;
  if (variable->length == 0) return;
  before = Before(variable);
  if (before != NULL) {
    before->next = variable->next;
  } else {
    stringSpace.first = variable->next;
  }
  if (variable->next == NULL) {
    stringSpace.last = before;
    /* The last string's bytes can be handed out again at once. */
    stringSpace.top = before != NULL ? (uint16_t)(before->bytes + before->length - StringSpaceBytes) : 0;
  }
  variable->next = NULL;
  variable->length = 0;
}

String *NewString(uint16_t length) {
  Claim(&made, length);
  return &made;
}

void KeepNewString(String *variable) {
  String *before;
  ReleaseString(variable);
  variable->bytes = made.bytes;
  variable->length = made.length;
  variable->next = made.next;
  if (made.length != 0) {
    before = Before(&made);
    if (before != NULL) {
      before->next = variable;
    } else {
      stringSpace.first = variable;
    }
    if (made.next == NULL) stringSpace.last = variable;
  }
  made.next = NULL;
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
