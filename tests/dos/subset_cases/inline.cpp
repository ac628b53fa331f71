#include "platform/subset.h"

static inline uint16_t Twice(uint16_t value) { return (uint16_t)(value + value); }
