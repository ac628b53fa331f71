// Reals held as IEEE 754 double bit patterns and computed with integers only,
// so the same code runs in real mode without a coprocessor.
#pragma once

#include <cstdint>

#include "runtime/text.h"

struct Real {
  uint64_t bits;  // IEEE 754 double precision
};

// The value of the number at the start of `s`; 0 when there is none.
Real ParseNumber(const String& s);

// `x` rounded to the nearest integer, a half to the even one; -2147483648 when
// the result lies outside 32 bits, or `x` is an infinity or not a number.
int32_t RoundToLong(Real x);
