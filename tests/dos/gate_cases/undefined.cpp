/* Compiles under bcc, but its floating point calls routines of bcc's C
   library, which no DOS executable links. */
#include "platform/subset.h"

static float ratio;
static int16_t count;

void ProgramEntry(void) {
  ratio = ratio * count;
  count = (int16_t)ratio;
}
