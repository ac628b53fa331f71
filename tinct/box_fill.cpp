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

// The fill in progress: what each cell gets and where the next one goes.
// Program-wide, so that the routines below take no arguments.
struct Fill {
  uint16_t segment;
  uint16_t port;     // the status port to wait on, or 0
  uint16_t offset;   // of the next cell
  uint16_t cells;    // left in this run
  uint8_t character;
  uint8_t attribute;
};
Fill fill PROGRAM_SCRATCH;

uint8_t lowByte(const int16_t& value) { return static_cast<uint8_t>(value); }

uint8_t currentColumns() { return VideoCall(pc::GetVideoMode << 8).ah; }

// Waits until bit 0 of the status port reads `level`; false when it did not
// within RetraceWaitReads reads.
bool waitForStatus(uint8_t level) {
  for (uint16_t reads = 0; reads < RetraceWaitReads; ++reads) {
    if ((platform::readPort(fill.port) & pc::DisplayInactive) == level) return true;
  }
  return false;
}

void writeCell() {
  if (fill.attribute == KeepAttributes) {
    platform::writeByte(fill.segment, fill.offset, fill.character);
  } else {
    platform::writeWord(fill.segment, fill.offset, static_cast<uint16_t>(fill.character | (fill.attribute << 8)));
  }
}

// On a colour graphics adapter a write while the display draws shows as snow:
// each cell is written at the start of a retrace, with interrupts masked so
// that nothing delays the write past it. A wait that reaches its bound is the
// last one: interrupts stay masked across at most that one wait.
void writeCellInRetrace() {
  if (!waitForStatus(0)) {
    retraceDead = true;
    writeCell();
    return;
  }
  platform::disableInterrupts();
  if (!waitForStatus(pc::DisplayInactive)) retraceDead = true;
  writeCell();
  platform::enableInterrupts();
}

// Writes the cells of the run that are left without waiting.
void writeDirectly() {
  if (fill.attribute == KeepAttributes) {
    for (; fill.cells != 0; --fill.cells, fill.offset += 2) platform::writeByte(fill.segment, fill.offset, fill.character);
  } else {
    platform::fillWords(fill.segment, fill.offset, static_cast<uint16_t>(fill.character | (fill.attribute << 8)),
                        fill.cells);
  }
}

// Writes the cells of the run, each in its own retrace while the retrace wait holds.
__attribute__((noinline)) void fillRun() {
  if (fill.port != 0) {
    for (; fill.cells != 0 && !retraceDead; --fill.cells, fill.offset += 2) writeCellInRetrace();
  }
  writeDirectly();
}

}  // namespace

int16_t MakeAttribute(const int16_t& foreground, const int16_t& background) {
  uint16_t attribute = (foreground & 16) * 8 + (foreground & 15) + (background & 7) * 16;
  return static_cast<int16_t>(attribute & 0xFF);
}

void FillBox(const int16_t& top, const int16_t& left, const int16_t& bottom, const int16_t& right,
             const int16_t& attribute, const int16_t& character) {
  if (displayState.videoSegment == 0) DetectDisplay();
  fill.segment = displayState.videoSegment;
  fill.port = displayState.retracePort;
  fill.character = lowByte(character);
  fill.attribute = lowByte(attribute);

  const uint8_t rowStride = static_cast<uint8_t>(2 * currentColumns());
  const uint8_t rows = static_cast<uint8_t>(lowByte(bottom) - lowByte(top) + 1);
  const uint8_t cellsPerRow = static_cast<uint8_t>(lowByte(right) - lowByte(left) + 1);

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
    fill.offset = rowOffset;
    fill.cells = runCells;
    fillRun();
    rowOffset += rowStride;
  }
}
