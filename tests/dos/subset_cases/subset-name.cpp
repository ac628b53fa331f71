/* uint16_t before the header that gives it under bcc. */
uint16_t count;

#include "platform/subset.h"
