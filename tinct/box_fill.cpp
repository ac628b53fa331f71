#include "tinct/box_fill.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"
#include "tinct/display.h"

/* Set once a wait for retrace reaches its bound. The status bit then counts as
   dead: every cell after it, in this fill and in any later one, is written
   directly, as on adapters without retrace. */
static bool retraceDead PROGRAM_STATE;

/* The fill in progress: what each cell gets and where the next one goes.
   Program-wide, so that the routines below take no arguments. */
struct Fill {
  uint16_t segment;
  uint16_t port;   /* the status port to wait on, or 0 */
  uint16_t offset; /* of the next cell */
  uint16_t cells;  /* left in this run */
  uint16_t cell;   /* the character in the low byte, the attribute in the high one */
  bool characterOnly;
};
static struct Fill fill;

/* Writes the cells of the run that are left without waiting. */
static void WriteDirectly(void) {
  if (!fill.characterOnly) {
    FillRealWords(fill.segment, fill.offset, fill.cell, fill.cells);
    return;
  }
  for (; fill.cells != 0; --fill.cells) {
    WriteRealByte(fill.segment, fill.offset, LowByte(fill.cell));
    fill.offset = (uint16_t)(fill.offset + 2);
  }
}

/* Writes the cells of the run, each in its own retrace while the retrace wait
   holds. On a colour graphics adapter a write while the display draws shows
   as snow. */
static void FillRun(void) {
  if (fill.port != 0) {
    for (; fill.cells != 0 && !retraceDead; --fill.cells) {
      if (!WriteCellInRetrace(fill.port, fill.segment, fill.offset, fill.cell, fill.characterOnly,
                              RetraceWaitReads)) {
        retraceDead = true;
      }
      fill.offset = (uint16_t)(fill.offset + 2);
    }
  }
  WriteDirectly();
}

int16_t MakeAttribute(const int16_t *foreground, const int16_t *background) {
  uint16_t attribute = (uint16_t)((*foreground & 16) * 8 + (*foreground & 15) + (*background & 7) * 16);
  return (int16_t)(attribute & 0xFF);
}

void FillBox(const int16_t *top, const int16_t *left, const int16_t *bottom, const int16_t *right,
             const int16_t *attribute, const int16_t *character) {
  uint8_t rowStride;
  uint8_t rows;
  uint8_t cellsPerRow;
  uint16_t rowOffset;
  uint16_t runCells;
  uint8_t runs;
  const DisplayState *display = FoundDisplay();
  fill.segment = display->videoSegment;
  fill.port = display->retracePort;
  fill.cell = BytePair(LowByte(*attribute), LowByte(*character));
  fill.characterOnly = LowByte(*attribute) == KeepAttributes;

  rowStride = (uint8_t)(2 * HighByte(VideoCallWith(BytePair(GetVideoMode, 0))->ax));
  rows = (uint8_t)(LowByte(*bottom) - LowByte(*top) + 1);
  cellsPerRow = (uint8_t)(LowByte(*right) - LowByte(*left) + 1);

  rowOffset = (uint16_t)((uint8_t)(LowByte(*top) - 1) * rowStride + 2 * (uint8_t)(LowByte(*left) - 1));
  /* Rows that follow each other without a gap are one run of cells. On a
     40-column screen the program's rows overlap instead, and each is its own run. */
  runCells = cellsPerRow;
  runs = rows;
  if (rowStride == 2 * runCells) {
    runCells = (uint16_t)(rows * cellsPerRow);
    runs = 1;
  }
  for (; runs != 0; --runs) {
    fill.offset = rowOffset;
    fill.cells = runCells;
    FillRun();
    rowOffset = (uint16_t)(rowOffset + rowStride);
  }
}
