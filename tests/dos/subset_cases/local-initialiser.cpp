#include "platform/subset.h"

uint16_t Third(void) {
  static const uint16_t kept[3] = {1, 2, 3};
  uint16_t steps[3] = {1, 2, 3};
  return (uint16_t)(steps[2] + kept[2]);
}
