#include "runtime/console.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

namespace {

constexpr uint8_t BlankAttribute = 0x07;
constexpr uint8_t DefaultRows = 25;
constexpr uint8_t LineEnd[2] = {pc::CarriageReturn, pc::LineFeed};

constexpr uint16_t high(uint8_t value) { return static_cast<uint16_t>(value << 8); }
constexpr uint16_t pair(uint8_t highByte, uint8_t lowByte) { return static_cast<uint16_t>(highByte << 8 | lowByte); }

__attribute__((noinline)) void writeStandardOutput(const uint8_t* bytes, uint16_t length) {
  platform::FarAddress buffer = platform::dataAddress(bytes, length);
  platform::Registers& registers = PrepareCall(high(pc::WriteHandle), pc::StandardOutputHandle, buffer.offset);
  registers.cx = length;
  registers.ds = buffer.segment;
  // A refused or short write loses the rest of it; there is no retry.
  CallDos();
}

void printLine(const uint8_t* bytes, uint16_t length) {
  writeStandardOutput(bytes, length);
  writeStandardOutput(LineEnd, sizeof LineEnd);
}

uint8_t screenRows() {
  uint16_t crtController = platform::readByte(pc::BiosDataSegment, pc::CrtControllerPort) |
                           (platform::readByte(pc::BiosDataSegment, pc::CrtControllerPort + 1) << 8);
  if (crtController == pc::MonochromeCrtController) return DefaultRows;
  // No EGA-class BIOS leaves BL as it was.
  if (VideoCall(high(pc::AlternateFunctions), pc::EgaInformation).bl == pc::EgaInformation) return DefaultRows;
  return platform::readByte(pc::BiosDataSegment, pc::VideoRowsLessOne) + 1;
}

// Moves the cursor of the displayed page; a coordinate not given stays.
void moveCursor(const int16_t* row, const int16_t* column) {
  uint8_t page = VideoCall(high(pc::GetVideoMode)).bh;
  const platform::Registers& current = VideoCall(high(pc::GetCursorPosition), high(page));
  uint8_t newRow = row ? static_cast<uint8_t>(*row - 1) : current.dh;
  uint8_t newColumn = column ? static_cast<uint8_t>(*column - 1) : current.dl;
  VideoCall(high(pc::SetCursorPosition), high(page), pair(newRow, newColumn));
}

uint8_t directConsoleInput(bool& none) {
  const platform::Registers& answer = DosCall(high(pc::DirectConsoleIo), 0, pc::DirectConsoleInput);
  none = answer.zero();
  return answer.al;
}

}  // namespace

void PrintLine(const String& text) { printLine(text.bytes(), text.length()); }

void PrintLines(const char* lines) {
  while (*lines != 0) {
    const char* end = lines;
    while (*end != '\n' && *end != 0) ++end;
    printLine(reinterpret_cast<const uint8_t*>(lines), static_cast<uint16_t>(end - lines));
    if (*end == 0) return;
    lines = end + 1;
  }
}

void ClearScreen() {
  uint8_t columns = VideoCall(high(pc::GetVideoMode)).ah;
  uint8_t rows = screenRows();
  VideoCall(pair(pc::ScrollWindowUp, 0), high(BlankAttribute),
            pair(static_cast<uint8_t>(rows - 1), static_cast<uint8_t>(columns - 1)));
  VideoCall(high(pc::SetCursorPosition));
}

void LocateCursor(int16_t row, int16_t column) { moveCursor(&row, &column); }
void LocateCursorRow(int16_t row) { moveCursor(&row, nullptr); }
void LocateCursorColumn(int16_t column) { moveCursor(nullptr, &column); }

void Beep() { VideoCall(pair(pc::TeletypeOutput, pc::Bell)); }

String PollKey() {
  bool none = false;
  uint8_t key[2];
  key[0] = directConsoleInput(none);
  if (none) return String();
  uint16_t length = 1;
  if (key[0] == 0x00) {  // an extended key: its scan code follows
    key[1] = directConsoleInput(none);
    length = 2;
  }
  return String(key, length);
}

void PokeByte(uint16_t segment, uint16_t offset, int16_t value) {
  platform::writeByte(segment, offset, static_cast<uint8_t>(value));
}
