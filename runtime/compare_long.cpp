#include "runtime/text.h"

int8_t CompareLong(int32_t a, int32_t b) {
  if (a == b) return OrderingEqual;
  return a < b ? OrderingLess : OrderingGreater;
}
