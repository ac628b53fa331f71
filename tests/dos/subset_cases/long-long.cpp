#include "platform/subset.h"

static unsigned long long total;
