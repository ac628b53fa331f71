/* g++ takes a declaration after a statement; bcc, a C89 compiler, does not. */
#include "platform/subset.h"

static uint16_t count;

void ProgramEntry(void) {
  count = 1;
  uint16_t twice = (uint16_t)(count * 2);
  count = twice;
}
