#include "tinct/box_fill.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "tinct/display.h"

namespace {

uint8_t lowByte(const int16_t& value) { return static_cast<uint8_t>(value); }

uint8_t currentColumns() {
  platform::Registers in, out;
  in.ah = pc::GetVideoMode;
  platform::callInterrupt(pc::VideoService, in, out);
  return out.ah;
}

// Waits until bit 0 of `port` reads `level`, for at most RetraceWaitReads reads.
void waitForStatus(uint16_t port, uint8_t level) {
  for (uint16_t reads = 0; reads < RetraceWaitReads; ++reads) {
    if ((platform::readPort(port) & pc::DisplayInactive) == level) return;
  }
}

void writeCell(uint16_t segment, uint16_t offset, uint8_t character, uint8_t attribute) {
  if (attribute == KeepAttributes) {
    platform::writeByte(segment, offset, character);
  } else {
    platform::writeWord(segment, offset, static_cast<uint16_t>(character | (attribute << 8)));
  }
}

// On a colour graphics adapter a write while the display draws shows as snow:
// each cell is written at the start of a retrace, with interrupts masked so
// that nothing delays the write past it.
void writeCellInRetrace(uint16_t port, uint16_t segment, uint16_t offset, uint8_t character, uint8_t attribute) {
  waitForStatus(port, 0);
  platform::disableInterrupts();
  waitForStatus(port, pc::DisplayInactive);
  writeCell(segment, offset, character, attribute);
  platform::enableInterrupts();
}

// Writes `cells` consecutive cells from `offset`. The choices are made once
// per run of cells, so the loop that fills without retrace stays short.
__attribute__((noinline)) void fillRun(uint16_t segment, uint16_t offset, uint8_t cells, uint8_t character, uint8_t attribute,
             uint16_t port) {
  if (port != 0) {
    for (uint8_t cell = 0; cell < cells; ++cell, offset += 2) {
      writeCellInRetrace(port, segment, offset, character, attribute);
    }
  } else if (attribute == KeepAttributes) {
    for (uint8_t cell = 0; cell < cells; ++cell, offset += 2) platform::writeByte(segment, offset, character);
  } else {
    if (cells == 0) return;
    uint16_t word = static_cast<uint16_t>(character | (attribute << 8));
    uint16_t end = static_cast<uint16_t>(offset + 2 * cells);
    do {
      platform::writeWord(segment, offset, word);
      offset += 2;
    } while (offset != end);
  }
}

}  // namespace

int16_t MakeAttribute(const int16_t& foreground, const int16_t& background) {
  uint16_t attribute = (foreground & 16) * 8 + (foreground & 15) + (background & 7) * 16;
  return static_cast<int16_t>(attribute & 0xFF);
}

void FillBox(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right,
             const int16_t& attribute, const int16_t& character) {
  if (displayState.videoSegment == 0) DetectDisplay();
  const uint16_t segment = displayState.videoSegment;
  const uint16_t port = displayState.retracePort;

  const uint8_t rowStride = static_cast<uint8_t>(2 * currentColumns());
  const uint8_t rows = static_cast<uint8_t>(lowByte(bottom) - lowByte(top) + 1);
  const uint8_t cellsPerRow = static_cast<uint8_t>(lowByte(right) - lowByte(left) + 1);
  const uint8_t cellCharacter = lowByte(character);
  const uint8_t cellAttribute = lowByte(attribute);

  uint16_t rowOffset = static_cast<uint8_t>(lowByte(top) - 1) * rowStride +
                       2 * static_cast<uint8_t>(lowByte(left) - 1);
  for (uint8_t row = 0; row < rows; ++row) {
    fillRun(segment, rowOffset, cellsPerRow, cellCharacter, cellAttribute, port);
    rowOffset += rowStride;
  }
}
