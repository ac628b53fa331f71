/* A struct passed by value, by its typedef name and by its tag. */
#include "platform/subset.h"

struct Pair {
  uint16_t low;
  uint16_t high;
};
typedef struct Pair Pair;

uint16_t Low(Pair pair);
uint16_t High(struct Pair pair) { return pair.high; }
