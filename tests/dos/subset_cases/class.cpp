#include "platform/subset.h"

class Counter {
  uint16_t count;
};
