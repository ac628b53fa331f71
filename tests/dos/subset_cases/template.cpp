#include "platform/subset.h"

template <int Times>
uint16_t Twice(uint16_t value) {
  return (uint16_t)(value * Times);
}
