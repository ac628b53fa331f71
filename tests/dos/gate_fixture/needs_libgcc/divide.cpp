// Program code as the gate must reject it: a 64-bit division, which GCC
// compiles into a call of libgcc's __udivdi3 on a 16-bit or 32-bit target.
#include <cstdint>

uint64_t Quotient(uint64_t dividend, uint64_t divisor) { return dividend / divisor; }
