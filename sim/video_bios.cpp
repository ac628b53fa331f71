#include "sim/video_bios.h"

#include "platform/pc.h"
#include "sim/machine.h"

namespace sim {

namespace {

constexpr uint16_t Bda = BiosDataSegment;

// What a mode set clears: all pages of the text memory.
constexpr uint16_t TextMemoryBytes = 0x8000;

struct ModeInfo {
  uint8_t columns;
  uint16_t pageSize;
  bool monochrome;
};

ModeInfo modeInfo(uint8_t mode) {
  switch (mode) {
    case 0: case 1: return {40, 0x0800, false};
    case 7: return {80, 0x1000, true};
    default: return {80, 0x1000, false};
  }
}

uint16_t cursorOffset(uint8_t page) { return static_cast<uint16_t>(CursorPositions + 2 * page); }

// A cell of the page at `pageOffset`, on a screen `columns` wide.
uint16_t cellIn(uint16_t pageOffset, uint8_t columns, int row, int column) {
  return static_cast<uint16_t>(pageOffset + (row * columns + column) * 2);
}

}  // namespace

// Whatever a program left in the BIOS data area, the BIOS works with it as
// its 16-bit code does: the page's offset is the page number times the page
// size, and a cell's offset that plus twice its index, each cut to 16 bits,
// in the segment of the mode's text memory.

uint8_t VideoBios::mode() const { return machine_.realReadByte(Bda, VideoMode); }
uint8_t VideoBios::columns() const { return machine_.realReadByte(Bda, VideoColumns); }
uint8_t VideoBios::displayedPage() const { return machine_.realReadByte(Bda, DisplayedPage); }

uint16_t VideoBios::rows() const {
  if (!machine_.video().keepsRowCount) return 25;
  return machine_.realReadByte(Bda, VideoRowsLessOne) + 1;
}

uint16_t VideoBios::segment() const {
  return modeInfo(mode()).monochrome ? MonochromeVideoSegment : ColourVideoSegment;
}

uint16_t VideoBios::pageOffset(uint8_t page) const {
  return static_cast<uint16_t>(page * machine_.realReadWord(Bda, VideoPageSize));
}

uint16_t VideoBios::cellOffset(uint8_t page, uint8_t row, uint8_t column) const {
  return cellIn(pageOffset(page), columns(), row, column);
}

uint32_t VideoBios::pageAddress(uint8_t page) const { return Machine::linear(segment(), pageOffset(page)); }

uint8_t VideoBios::cursorRow(uint8_t page) const { return machine_.realReadByte(Bda, cursorOffset(page) + 1); }
uint8_t VideoBios::cursorColumn(uint8_t page) const { return machine_.realReadByte(Bda, cursorOffset(page)); }

// --- The BIOS data area and the screen --------------------------------------

void VideoBios::fillTextMemory(uint8_t character, uint8_t attribute) {
  machine_.realFillWords(segment(), 0, TextMemoryBytes / 2, static_cast<uint16_t>(attribute << 8 | character));
}

void VideoBios::setMode(uint8_t mode) {
  ModeInfo info = modeInfo(mode);
  machine_.realWriteByte(Bda, VideoMode, mode);
  machine_.realWriteWord(Bda, VideoColumns, info.columns);
  machine_.realWriteWord(Bda, VideoPageSize, info.pageSize);
  machine_.realWriteWord(Bda, VideoPageOffset, 0);
  for (uint8_t page = 0; page < 8; ++page) machine_.realWriteWord(Bda, cursorOffset(page), 0);
  machine_.realWriteWord(Bda, CursorShape, info.monochrome ? 0x0B0C : 0x0607);
  machine_.realWriteByte(Bda, DisplayedPage, 0);
  machine_.realWriteByte(Bda, CrtModeControl, 0x29);  // text, video on, blinking: the same byte on every adapter
  machine_.realWriteByte(Bda, CrtPalette, 0x30);
  if (machine_.video().keepsRowCount) {
    machine_.realWriteByte(Bda, VideoRowsLessOne, 24);
    machine_.realWriteWord(Bda, CharacterHeight, info.monochrome ? 14 : 16);
  }
  fillTextMemory(' ', NormalAttribute);
}

void VideoBios::setTextRows(uint8_t rows) {
  machine_.realWriteByte(Bda, VideoRowsLessOne, rows - 1);
  uint16_t bytes = static_cast<uint16_t>(rows * columns() * 2);
  machine_.realWriteWord(Bda, VideoPageSize, (bytes + 0xFF) & 0xFF00);
  fillTextMemory(' ', NormalAttribute);
}

void VideoBios::setDisplayedPage(uint8_t page) {
  machine_.realWriteByte(Bda, DisplayedPage, page);
  machine_.realWriteWord(Bda, VideoPageOffset, pageOffset(page));
}

void VideoBios::setCursor(uint8_t page, uint8_t row, uint8_t column) {
  machine_.realWriteByte(Bda, cursorOffset(page), column);
  machine_.realWriteByte(Bda, cursorOffset(page) + 1, row);
}

// Whether it blanked the window whole.
bool VideoBios::scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                         uint8_t right, uint8_t page) {
  // Clipped to the screen, as the BIOS of every adapter here does.
  uint8_t lastRow = rows() - 1;
  uint8_t lastColumn = columns() - 1;
  if (bottom > lastRow) bottom = lastRow;
  if (right > lastColumn) right = lastColumn;
  if (top > bottom || left > right) return false;
  uint8_t height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  uint16_t text = segment();
  uint16_t base = pageOffset(page);
  uint8_t width = columns();
  // Row after row, each cell from the left: a row's cells follow each other
  // in the segment, so each row is one run of words, copied or blanked.
  size_t cells = right - left + 1;
  for (int row = top; row <= bottom; ++row) {
    int source = row + lines;
    uint16_t to = cellIn(base, width, row, left);
    if (source <= bottom) {
      machine_.realCopyWords(text, cellIn(base, width, source, left), to, cells);
    } else {
      machine_.realFillWords(text, to, cells, static_cast<uint16_t>(attribute << 8 | ' '));
    }
  }
  return lines == height;
}

void VideoBios::bell() {
  if (Observer* observer = machine_.observer()) observer->beforeBell(machine_);
  Record& record = machine_.record();
  if (!record.enabled()) return;
  Event event(Event::Kind::Bell);
  event.tick = machine_.ticks();
  record.add(std::move(event));
}

// As the BIOS does it, in bytes: the column that follows the last is the
// columns byte, and only a new line on the last row scrolls. A cursor a
// program put past the edge runs on (and wraps at 256) until it gets there.
void VideoBios::teletype(uint8_t character, uint8_t page) {
  uint8_t row = cursorRow(page);
  uint8_t column = cursorColumn(page);
  bool newLine = false;
  switch (character) {
    case Bell: bell(); return;  // the cursor stays
    case CarriageReturn: column = 0; break;
    case LineFeed: newLine = true; break;
    case Backspace: if (column > 0) --column; break;
    default: {
      machine_.realWriteByte(segment(), cellOffset(page, row, column), character);
      if (++column == columns()) {
        column = 0;
        newLine = true;
      }
    }
  }
  uint8_t lastRow = static_cast<uint8_t>(rows() - 1);
  if (newLine && row == lastRow) {
    // The new bottom line takes the attribute of the cell under the cursor.
    uint8_t attribute = machine_.realReadByte(segment(), static_cast<uint16_t>(cellOffset(page, row, column) + 1));
    scrollUp(1, attribute, 0, 0, lastRow, static_cast<uint8_t>(columns() - 1), page);
  } else if (newLine) {
    ++row;
  }
  setCursor(page, row, column);
}

// --- INT 10h ------------------------------------------------------------------

bool VideoBios::service(Registers& r) {
  const VideoConfig& adapter = machine_.video();
  switch (r.ah) {
    case SetCursorPosition:  // BH page, DH row, DL column
      setCursor(r.bh & 7, r.dh, r.dl);
      return true;
    case GetCursorPosition:  // of page BH, and the cursor shape in CX
      r.dh = cursorRow(r.bh & 7);
      r.dl = cursorColumn(r.bh & 7);
      r.cx = machine_.realReadWord(Bda, CursorShape);
      return true;
    case ScrollWindowUp:  // AL lines (0 blanks), BH attribute, CH,CL to DH,DL
      if (scrollUp(r.al, r.bh, r.ch, r.cl, r.dh, r.dl, displayedPage())) {
        if (Observer* observer = machine_.observer()) observer->afterScreenCleared(machine_);
      }
      return true;
    case TeletypeOutput:  // AL character, on the displayed page
      teletype(r.al, displayedPage());
      return true;
    case GetVideoMode:
      r.ah = columns();
      r.al = mode();
      r.bh = displayedPage();
      return true;
    case AlternateFunctions:
      if (r.bl != EgaInformation) return false;
      // A BIOS without the service leaves every register as it was.
      if (adapter.hasEgaInformation) {
        r.bh = adapter.egaMonochrome;
        r.bl = adapter.egaMemory;
        r.ch = adapter.egaFeatures;
        r.cl = adapter.egaSwitches;
      }
      return true;
    case DisplayCombination:
      if (r.al != ReadDisplayCombinationCode) return false;
      // Likewise: only VGA and MCGA BIOSes (and a few later ones) know it.
      if (adapter.hasDisplayCombination) {
        r.al = DisplayCombinationPresent;
        r.bl = adapter.activeDisplayCode;
        r.bh = adapter.alternateDisplayCode;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace sim
