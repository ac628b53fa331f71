#include "platform/subset.h"

uint16_t *Make(void) { return new uint16_t; }
