#include "runtime/console.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

static const uint8_t LineEnd[2] = {CarriageReturn, LineFeed};

static void WriteStandardOutput(const uint8_t *bytes, uint16_t length) {
  FarAddress buffer;
  Registers *registers;
  DataAddress(bytes, length, &buffer);
  registers = PrepareCall(BytePair(WriteHandle, 0), StandardOutputHandle, buffer.offset);
  registers->cx = length;
  registers->ds = buffer.segment;
  /* A refused or short write loses the rest of it; there is no retry. */
  CallDos();
}

static void PrintBytes(const uint8_t *bytes, uint16_t length) {
  WriteStandardOutput(bytes, length);
  WriteStandardOutput(LineEnd, sizeof LineEnd);
}

void PrintLine(const String *text) { PrintBytes(text->bytes, text->length); }

void PrintLines(const char *lines) {
  while (*lines != 0) {
    const char *end = lines;
    while (*end != '\n' && *end != 0) ++end;
    PrintBytes((const uint8_t *)lines, (uint16_t)(end - lines));
    if (*end == 0) return;
    lines = end + 1;
  }
}
