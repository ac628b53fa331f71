#include "platform/subset.h"

uint16_t Count(void) __attribute__((pure));
