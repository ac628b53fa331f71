#include "runtime/console.h"

#include "platform/platform.h"
#include "platform/pc.h"

namespace {

constexpr uint8_t BlankAttribute = 0x07;
constexpr uint8_t DefaultRows = 25;
constexpr uint8_t LineEnd[2] = {pc::CarriageReturn, pc::LineFeed};

platform::Registers videoCall(const platform::Registers& in) {
  platform::Registers out;
  platform::callInterrupt(pc::VideoService, in, out);
  return out;
}

void writeStandardOutput(const uint8_t* bytes, uint16_t length) {
  platform::Registers in, out;
  in.ah = pc::WriteHandle;
  in.bx = pc::StandardOutputHandle;
  in.cx = length;
  platform::FarAddress buffer = platform::dataAddress(bytes, length);
  in.ds = buffer.segment;
  in.dx = buffer.offset;
  // A refused or short write loses the rest of it; there is no retry.
  platform::callInterrupt(pc::DosService, in, out);
}

uint8_t screenRows() {
  uint16_t crtController = platform::readByte(pc::BiosDataSegment, pc::CrtControllerPort) |
                           (platform::readByte(pc::BiosDataSegment, pc::CrtControllerPort + 1) << 8);
  if (crtController == pc::MonochromeCrtController) return DefaultRows;
  platform::Registers in;
  in.ah = pc::AlternateFunctions;
  in.bl = pc::EgaInformation;
  platform::Registers out = videoCall(in);
  if (out.bl == pc::EgaInformation) return DefaultRows;  // no EGA-class BIOS
  return platform::readByte(pc::BiosDataSegment, pc::VideoRowsLessOne) + 1;
}

// Moves the cursor of the displayed page; a coordinate not given stays.
void moveCursor(const int16_t* row, const int16_t* column) {
  platform::Registers in;
  in.ah = pc::GetVideoMode;
  uint8_t page = videoCall(in).bh;

  in = platform::Registers();
  in.ah = pc::GetCursorPosition;
  in.bh = page;
  platform::Registers current = videoCall(in);

  in = platform::Registers();
  in.ah = pc::SetCursorPosition;
  in.bh = page;
  in.dh = row ? static_cast<uint8_t>(*row - 1) : current.dh;
  in.dl = column ? static_cast<uint8_t>(*column - 1) : current.dl;
  videoCall(in);
}

uint8_t directConsoleInput(bool& none) {
  platform::Registers in, out;
  in.ah = pc::DirectConsoleIo;
  in.dl = pc::DirectConsoleInput;
  platform::callInterrupt(pc::DosService, in, out);
  none = out.zero();
  return out.al;
}

}  // namespace

void PrintLine(const String& text) {
  writeStandardOutput(text.bytes(), text.length());
  writeStandardOutput(LineEnd, sizeof LineEnd);
}

void PrintLines(const char* const* lines, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) PrintLine(TextOf(lines[i]));
}

void ClearScreen() {
  platform::Registers in;
  in.ah = pc::GetVideoMode;
  uint8_t columns = videoCall(in).ah;
  uint8_t rows = screenRows();

  in = platform::Registers();
  in.ah = pc::ScrollWindowUp;
  in.al = 0;
  in.bh = BlankAttribute;
  in.dh = rows - 1;
  in.dl = columns - 1;
  videoCall(in);

  in = platform::Registers();
  in.ah = pc::SetCursorPosition;
  videoCall(in);
}

void LocateCursor(int16_t row, int16_t column) { moveCursor(&row, &column); }
void LocateCursorRow(int16_t row) { moveCursor(&row, nullptr); }
void LocateCursorColumn(int16_t column) { moveCursor(nullptr, &column); }

void Beep() {
  platform::Registers in;
  in.ah = pc::TeletypeOutput;
  in.al = pc::Bell;
  videoCall(in);
}

String PollKey() {
  bool none = false;
  uint8_t first = directConsoleInput(none);
  if (none) return String();
  if (first != 0x00) {
    String key = String::OfLength(1);
    if (key.length() == 1) key.writableBytes()[0] = first;
    return key;
  }
  uint8_t scanCode = directConsoleInput(none);
  String key = String::OfLength(2);
  if (key.length() == 2) {
    key.writableBytes()[0] = 0x00;
    key.writableBytes()[1] = scanCode;
  }
  return key;
}

void PokeByte(uint16_t segment, uint16_t offset, int16_t value) {
  platform::writeByte(segment, offset, static_cast<uint8_t>(value));
}
