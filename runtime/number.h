/* Reals held as IEEE 754 double bit patterns and computed with integers only,
   so the same code runs on an 8086 without a coprocessor. */
#ifndef RUNTIME_NUMBER_H
#define RUNTIME_NUMBER_H

#include "runtime/text.h"

/* The bit pattern of an IEEE 754 double, as four 16-bit pieces, least
   significant first. */
struct Real {
  uint16_t pieces[4];
};
typedef struct Real Real;

/* The value of the number at the start of `s`; 0 when there is none. */
void ParseNumber(const String *s, Real *result);

/* `x` rounded to the nearest integer, a half to the even one; -2147483648 when
   the result lies outside 32 bits, or `x` is an infinity or not a number. */
int32_t RoundToLong(const Real *x);

#endif
