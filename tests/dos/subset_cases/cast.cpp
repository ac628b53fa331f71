#include "platform/subset.h"

uint8_t Low(uint16_t word) { return static_cast<uint8_t>(word); }
