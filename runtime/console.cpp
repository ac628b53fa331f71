#include "runtime/console.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

#define BlankAttribute ((uint8_t)0x07)
#define DefaultRows ((uint8_t)25)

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

static uint8_t ScreenRows(void) {
  uint16_t crtController = BytePair(ReadRealByte(BiosDataSegment, (uint16_t)(CrtControllerPort + 1)),
                                    ReadRealByte(BiosDataSegment, CrtControllerPort));
  if (crtController == MonochromeCrtController) return DefaultRows;
  /* No EGA-class BIOS leaves BL as it was. */
  if (LowByte(VideoCall(BytePair(AlternateFunctions, 0), EgaInformation, 0)->bx) == EgaInformation) {
    return DefaultRows;
  }
  return (uint8_t)(ReadRealByte(BiosDataSegment, VideoRowsLessOne) + 1);
}

void ClearScreen(void) {
  uint8_t columns = HighByte(VideoCall(BytePair(GetVideoMode, 0), 0, 0)->ax);
  uint8_t rows = ScreenRows();
  VideoCall(BytePair(ScrollWindowUp, 0), BytePair(BlankAttribute, 0),
            BytePair((uint8_t)(rows - 1), (uint8_t)(columns - 1)));
  VideoCall(BytePair(SetCursorPosition, 0), 0, 0);
}

/* Moves the cursor of the displayed page; a coordinate not given stays. */
static void MoveCursor(const int16_t *row, const int16_t *column) {
  uint8_t page = HighByte(VideoCall(BytePair(GetVideoMode, 0), 0, 0)->bx);
  uint16_t current = VideoCall(BytePair(GetCursorPosition, 0), BytePair(page, 0), 0)->dx;
  uint8_t newRow = row != NULL ? (uint8_t)(*row - 1) : HighByte(current);
  uint8_t newColumn = column != NULL ? (uint8_t)(*column - 1) : LowByte(current);
  VideoCall(BytePair(SetCursorPosition, 0), BytePair(page, 0), BytePair(newRow, newColumn));
}

void LocateCursor(int16_t row, int16_t column) { MoveCursor(&row, &column); }
void LocateCursorRow(int16_t row) { MoveCursor(&row, NULL); }
void LocateCursorColumn(int16_t column) { MoveCursor(NULL, &column); }

void Beep(void) { VideoCall(BytePair(TeletypeOutput, Bell), 0, 0); }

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

void PokeByte(uint16_t segment, uint16_t offset, int16_t value) {
  WriteRealByte(segment, offset, (uint8_t)value);
}
