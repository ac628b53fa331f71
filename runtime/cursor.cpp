#include "runtime/console.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

/* Moves the cursor of the displayed page; a coordinate not given stays. */
static void MoveCursor(const int16_t *row, const int16_t *column) {
  uint8_t page = HighByte(VideoCallWith(BytePair(GetVideoMode, 0))->bx);
  uint16_t current = VideoCall(BytePair(GetCursorPosition, 0), BytePair(page, 0), 0)->dx;
  uint8_t newRow = row != NULL ? (uint8_t)(*row - 1) : HighByte(current);
  uint8_t newColumn = column != NULL ? (uint8_t)(*column - 1) : LowByte(current);
  VideoCall(BytePair(SetCursorPosition, 0), BytePair(page, 0), BytePair(newRow, newColumn));
}

void LocateCursor(int16_t row, int16_t column) { MoveCursor(&row, &column); }
void LocateCursorRow(int16_t row) { MoveCursor(&row, NULL); }
void LocateCursorColumn(int16_t column) { MoveCursor(NULL, &column); }
