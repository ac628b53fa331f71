#include "platform/subset.h"

const char *Name(void) { return nullptr; }
