#include "platform/subset.h"

void Clear(uint16_t &value);
