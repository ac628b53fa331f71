/* Compiles under bcc and needs only what a DOS executable has: the seam's
   memory functions and bcc's helpers for 32-bit arithmetic. */
#include "platform/subset.h"

static uint32_t total;
static uint8_t copy[4];

void ProgramEntry(void) {
  uint8_t bytes[4];
  memset(bytes, 7, sizeof bytes);
  memcpy(copy, bytes, sizeof copy);
  total = total * 10 + copy[0];
}
