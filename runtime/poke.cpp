#include "runtime/console.h"

#include "platform/platform.h"

void PokeByte(uint16_t segment, uint16_t offset, int16_t value) {
  WriteRealByte(segment, offset, (uint8_t)value);
}
