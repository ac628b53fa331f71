#include "platform/subset.h"

constexpr uint16_t Columns = 80;
