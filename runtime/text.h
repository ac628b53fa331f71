/* Counted strings in one shared string space, and the text services the
   programs are written against. */
#ifndef RUNTIME_TEXT_H
#define RUNTIME_TEXT_H

#include "platform/platform.h"

/* A string variable: a descriptor of bytes kept in the string space. A
   variable starts as the empty string when it is all zero (program-wide
   variables are) or after ReleaseString. Every non-empty string is in the
   space's list of live strings, so a descriptor that goes out of use must be
   released first; when the space runs out it is compacted, so the bytes of a
   string may move whenever another string is made. */
struct String {
  struct String *next;     /* the live string after this one in the space */
  struct String *previous; /* and the one before it */
  uint8_t *bytes;       /* valid until the next string is made; unused when empty */
  uint16_t length;
};
typedef struct String String;

enum { StringMaximumLength = 32766 };

/* Results of CompareText and CompareLong. */
enum Ordering { OrderingLess = -1, OrderingEqual = 0, OrderingGreater = 1 };

/* Each service that makes a string takes the variable for its result first;
   it may be one of the arguments. What the variable held is released. When
   the string space cannot hold the result, the result is the empty string. */

/* `length` bytes at `bytes`; a string longer than the largest length stays empty. */
void MakeString(String *result, const uint8_t *bytes, uint16_t length);
/* The bytes of `text` up to its terminating NUL. */
void TextOf(String *result, const char *text);
/* The variable holds a copy of `value`. */
void AssignString(String *variable, const String *value);
/* The variable holds the empty string and its bytes are free again. */
void ReleaseString(String *variable);
/* A string of `length` bytes for a service to fill in. */
void StringOfLength(String *result, uint16_t length);

/* The command tail of the running program without its leading spaces and tabs. */
void CommandTail(String *result);
void UpperCase(String *result, const String *s);
void TrimLeft(String *result, const String *s);
void TrimRight(String *result, const String *s);
void LeftText(String *result, const String *s, int16_t count);
void MidText(String *result, const String *s, int16_t start, int16_t count);

/* The position of `pattern` in `subject` from `start` on, 0 when absent. */
int16_t FindText(const String *subject, const String *pattern, int16_t start);
/* FindText with the pattern given as `length` bytes at `pattern`: a literal
   is searched for where it stands, without a copy in the string space. */
int16_t FindBytes(const String *subject, const uint8_t *pattern, uint16_t length, int16_t start);

int8_t CompareText(const String *a, const String *b);
int8_t CompareLong(int32_t a, int32_t b);

/* Bytes of the string space that no live string holds. */
uint16_t StringSpaceFree(void);

#endif
