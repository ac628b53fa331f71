#include "platform/subset.h"

static uint16_t mask = 0b1010;
