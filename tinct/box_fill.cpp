#include "tinct/box_fill.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"
#include "tinct/display.h"

namespace {

// Set once a wait for retrace reaches its bound. The status bit then counts as
// dead: every cell after it, in this fill and in any later one, is written
// directly, as on adapters without retrace.
bool retraceDead PROGRAM_STATE;

uint8_t lowByte(const int16_t& value) { return static_cast<uint8_t>(value); }

uint8_t currentColumns() { return VideoCall(pc::GetVideoMode << 8).ah; }

// Waits until bit 0 of `port` reads `level`; false when it did not within
// RetraceWaitReads reads.
bool waitForStatus(uint16_t port, uint8_t level) {
  for (uint16_t reads = 0; reads < RetraceWaitReads; ++reads) {
    if ((platform::readPort(port) & pc::DisplayInactive) == level) return true;
  }
  return false;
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
// that nothing delays the write past it. A wait that reaches its bound is the
// last one: interrupts stay masked across at most that one wait.
void writeCellInRetrace(uint16_t port, uint16_t segment, uint16_t offset, uint8_t character, uint8_t attribute) {
  if (!waitForStatus(port, 0)) {
    retraceDead = true;
    writeCell(segment, offset, character, attribute);
    return;
  }
  platform::disableInterrupts();
  if (!waitForStatus(port, pc::DisplayInactive)) retraceDead = true;
  writeCell(segment, offset, character, attribute);
  platform::enableInterrupts();
}

// Writes `cells` consecutive cells from `offset` without waiting.
void writeDirectly(uint16_t segment, uint16_t offset, uint16_t cells, uint8_t character, uint8_t attribute) {
  if (attribute == KeepAttributes) {
    for (; cells != 0; --cells, offset += 2) platform::writeByte(segment, offset, character);
  } else {
    platform::fillWords(segment, offset, static_cast<uint16_t>(character | (attribute << 8)), cells);
  }
}

// Writes `cells` consecutive cells from `offset`, each in its own retrace
// while the retrace wait holds.
__attribute__((noinline)) void fillRun(uint16_t segment, uint16_t offset, uint16_t cells, uint8_t character,
                                       uint8_t attribute, uint16_t port) {
  if (port != 0) {
    for (; cells != 0 && !retraceDead; --cells, offset += 2) {
      writeCellInRetrace(port, segment, offset, character, attribute);
    }
  }
  writeDirectly(segment, offset, cells, character, attribute);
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
  // Rows that follow each other without a gap are one run of cells. On a
  // 40-column screen the program's rows overlap instead, and each is its own run.
  uint16_t runCells = cellsPerRow;
  uint8_t runs = rows;
  if (rowStride == 2 * runCells) {
    runCells = static_cast<uint16_t>(rows * cellsPerRow);
    runs = 1;
  }
  for (; runs != 0; --runs) {
    fillRun(segment, rowOffset, runCells, cellCharacter, cellAttribute, port);
    rowOffset += rowStride;
  }
}
