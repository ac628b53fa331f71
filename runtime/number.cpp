#include "runtime/number.h"

Real ParseNumber(const String&) { return Real{0}; }
int32_t RoundToLong(Real) { return 0; }
