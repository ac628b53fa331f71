#include "runtime/console.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

static Registers *ReadConsoleDirectly(void) {
  return DosCall(BytePair(DirectConsoleIo, 0), 0, DirectConsoleInput);
}

void PollKey(String *result) {
  uint8_t key[2];
  uint16_t length = 1;
  Registers *answer = ReadConsoleDirectly();
  if ((answer->flags & ZeroFlag) != 0) {
    ReleaseString(result);
    return;
  }
  key[0] = LowByte(answer->ax);
  if (key[0] == 0x00) { /* an extended key: its scan code follows */
    key[1] = LowByte(ReadConsoleDirectly()->ax);
    length = 2;
  }
  MakeString(result, key, length);
}
