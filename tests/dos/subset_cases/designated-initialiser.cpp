#include "platform/subset.h"

struct Pair {
  uint16_t low;
  uint16_t high;
};
static struct Pair pair = {.low = 1, .high = 2};
