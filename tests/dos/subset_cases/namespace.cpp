#include "platform/subset.h"

namespace counts {
uint16_t count;
}
