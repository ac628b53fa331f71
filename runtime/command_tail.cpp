#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/process.h"
#include "runtime/text.h"

/* The length byte may claim more than DOS stores; no more than the rest of
   the PSP holds is read. */
#define CommandTailCapacity ((uint16_t)(PspParagraphs * 16 - PspCommandTail))

void CommandTail(String *result) {
  uint16_t psp = ProgramSegmentPrefix();
  uint16_t length = ReadRealByte(psp, PspCommandTailLength);
  uint16_t skipped = 0;
  uint16_t i;
  if (length > CommandTailCapacity) length = CommandTailCapacity;
  while (skipped < length) {
    uint8_t byte = ReadRealByte(psp, (uint16_t)(PspCommandTail + skipped));
    if (byte != ' ' && byte != '\t') break;
    ++skipped;
  }
  StringOfLength(result, (uint16_t)(length - skipped));
  for (i = 0; i < result->length; ++i) {
    result->bytes[i] = ReadRealByte(psp, (uint16_t)(PspCommandTail + skipped + i));
  }
}
