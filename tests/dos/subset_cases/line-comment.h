/* A // comment line right before a directive. */
#ifndef LINE_COMMENT_H
#define LINE_COMMENT_H

#include "platform/subset.h"

extern uint16_t count;
// the end
#endif
