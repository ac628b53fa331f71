#include "platform/subset.h"

void Beeps(uint16_t times = 1);
