#include "platform/subset.h"

struct Word {
  union {
    uint16_t word;
    uint8_t bytes[2];
  };
};
