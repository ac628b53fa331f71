/* Guarded by a pragma bcc ignores. */
#pragma once

#include "platform/subset.h"

extern uint16_t count;
