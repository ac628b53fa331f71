/* Strings are kept in the order of their bytes in the space: a new string is
   always placed after every other, and compaction keeps the order. So the
   list of live strings is sorted by offset, and compaction is a single sweep.
   The list is linked forward only: a string that goes is looked for from the
   first, which for the handful of strings alive at once is quickly done. */
#include "platform/platform.h"
#include "runtime/string_space.h"
#include "runtime/text.h"

struct StringSpace {
  String *first;
  String *last;
  uint16_t top; /* bytes in use up to here; beyond it all is free */
};
static struct StringSpace space PROGRAM_STATE;

/* The string being made, before it replaces its variable's old value: a
   service may read its argument from that variable. */
static String made PROGRAM_STATE;

static void Compact(void) {
  String *s;
  uint8_t *to = StringSpaceBytes;
  for (s = space.first; s != NULL; s = s->next) {
    /* Bytes only ever move down, so a forward copy is safe. */
    if (s->bytes != to) memcpy(to, s->bytes, s->length);
    s->bytes = to;
    to += s->length;
  }
  space.top = (uint16_t)(to - StringSpaceBytes);
}

/* Claims `length` bytes for `s`, which holds nothing; `s` stays empty when
   they do not fit even after compaction: nothing is written outside the space. */
static void Claim(String *s, uint16_t length) {
  s->next = NULL;
  s->length = 0;
  if (length == 0 || length > StringMaximumLength) return;
  if (length > (uint16_t)(StringSpaceSize - space.top)) Compact();
  if (length > (uint16_t)(StringSpaceSize - space.top)) return;
  s->bytes = StringSpaceBytes + space.top;
  s->length = length;
  space.top = (uint16_t)(space.top + length);
  if (space.last != NULL) {
    space.last->next = s;
  } else {
    space.first = s;
  }
  space.last = s;
}

/* The variable whose `next` points at `s`, a live string; NULL for the first. */
static String *Before(const String *s) {
  String *before = NULL;
  String *at = space.first;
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
    space.first = variable->next;
  }
  if (variable->next == NULL) {
    space.last = before;
    /* The last string's bytes can be handed out again at once. */
    space.top = before != NULL ? (uint16_t)(before->bytes + before->length - StringSpaceBytes) : 0;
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
      space.first = variable;
    }
    if (made.next == NULL) space.last = variable;
  }
  made.next = NULL;
  made.length = 0;
}

void StringOfLength(String *result, uint16_t length) {
  NewString(length);
  KeepNewString(result);
}

void MakeString(String *result, const uint8_t *bytes, uint16_t length) {
  String *s = NewString(length);
  if (s->length != 0) memcpy(s->bytes, bytes, s->length);
  KeepNewString(result);
}

void AssignString(String *variable, const String *value) {
  String *s = NewString(value->length);
  /* Read after the claim: a compaction may have moved the value's bytes. */
  if (s->length != 0) memcpy(s->bytes, value->bytes, s->length);
  KeepNewString(variable);
}

uint16_t StringSpaceFree(void) {
  String *s;
  uint16_t used = 0;
  for (s = space.first; s != NULL; s = s->next) used = (uint16_t)(used + s->length);
  return (uint16_t)(StringSpaceSize - used);
}
