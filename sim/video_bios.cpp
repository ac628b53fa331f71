// The video BIOS (INT 10h) services the programs use, answered as the BIOS of
// the configured adapter answers them.
#include "platform/pc.h"
#include "sim/machine.h"

namespace sim {

namespace {

constexpr uint32_t bda(uint16_t offset) { return Machine::linear(pc::BiosDataSegment, offset); }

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

}  // namespace

uint8_t Machine::videoMode() const { return memory_[bda(pc::VideoMode)]; }
uint8_t Machine::columns() const { return memory_[bda(pc::VideoColumns)]; }
uint8_t Machine::displayedPage() const { return memory_[bda(pc::DisplayedPage)]; }

uint8_t Machine::rows() const {
  if (!config_.video.keepsRowCount) return 25;
  return memory_[bda(pc::VideoRowsLessOne)] + 1;
}

uint16_t Machine::videoSegment() const {
  return modeInfo(videoMode()).monochrome ? pc::MonochromeVideoSegment : pc::ColourVideoSegment;
}

uint32_t Machine::pageAddress(uint8_t page) const {
  return linear(videoSegment(), 0) + page * peekWord(bda(pc::VideoPageSize));
}

uint8_t Machine::cursorRow(uint8_t page) const { return memory_[bda(pc::CursorPositions + 2 * page + 1)]; }
uint8_t Machine::cursorColumn(uint8_t page) const { return memory_[bda(pc::CursorPositions + 2 * page)]; }

void Machine::fillPages(uint16_t cell) {
  uint32_t start = linear(videoSegment(), 0);
  for (uint32_t address = start; address < start + 0x8000; address += 2) pokeWord(address, cell);
}

void Machine::setVideoMode(uint8_t mode) {
  ModeInfo info = modeInfo(mode);
  memory_[bda(pc::VideoMode)] = mode;
  pokeWord(bda(pc::VideoColumns), info.columns);
  pokeWord(bda(pc::VideoPageSize), info.pageSize);
  pokeWord(bda(pc::VideoPageOffset), 0);
  for (int page = 0; page < 8; ++page) pokeWord(bda(pc::CursorPositions + 2 * page), 0);
  pokeWord(bda(pc::CursorShape), info.monochrome ? 0x0B0C : 0x0607);
  memory_[bda(pc::DisplayedPage)] = 0;
  memory_[bda(pc::CrtModeControl)] = 0x29;  // text, video on, blinking: the same byte on every adapter
  memory_[bda(pc::CrtPalette)] = 0x30;
  if (config_.video.keepsRowCount) {
    memory_[bda(pc::VideoRowsLessOne)] = 24;
    pokeWord(bda(pc::CharacterHeight), info.monochrome ? 14 : 16);
  }
  fillPages(0x0720);
}

void Machine::setTextRows(uint8_t rows) {
  memory_[bda(pc::VideoRowsLessOne)] = rows - 1;
  uint16_t bytes = rows * columns() * 2;
  pokeWord(bda(pc::VideoPageSize), (bytes + 0xFF) & 0xFF00);
  fillPages(0x0720);
}

void Machine::setDisplayedPage(uint8_t page) {
  memory_[bda(pc::DisplayedPage)] = page;
  pokeWord(bda(pc::VideoPageOffset), page * peekWord(bda(pc::VideoPageSize)));
}

void Machine::setCursor(uint8_t page, uint8_t row, uint8_t column) {
  memory_[bda(pc::CursorPositions + 2 * page)] = column;
  memory_[bda(pc::CursorPositions + 2 * page + 1)] = row;
}

void Machine::scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                       uint8_t right, uint8_t page) {
  // Clipped to the screen, as the BIOS of every adapter here does.
  uint8_t lastRow = rows() - 1;
  uint8_t lastColumn = columns() - 1;
  if (bottom > lastRow) bottom = lastRow;
  if (right > lastColumn) right = lastColumn;
  if (top > bottom || left > right) return;
  uint8_t height = bottom - top + 1;
  if (lines == 0 || lines > height) lines = height;
  uint32_t base = pageAddress(page);
  auto cell = [&](int row, int column) { return base + (row * columns() + column) * 2; };
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      int source = row + lines;
      uint16_t value = source <= bottom ? peekWord(cell(source, column)) : (attribute << 8) | ' ';
      pokeWord(cell(row, column), value);
    }
  }
}

void Machine::teletype(uint8_t character, uint8_t page) {
  uint8_t row = cursorRow(page);
  uint8_t column = cursorColumn(page);
  switch (character) {
    case pc::Bell: {
      if (observer_) observer_->beforeBell(*this);
      Event event(Event::Kind::Bell);
      event.tick = ticks();
      record_.add(std::move(event));
      return;
    }
    case pc::CarriageReturn: column = 0; break;
    case pc::LineFeed: ++row; break;
    case pc::Backspace: if (column > 0) --column; break;
    default: {
      uint32_t address = pageAddress(page) + (row * columns() + column) * 2;
      memory_[address] = character;
      if (++column >= columns()) {
        column = 0;
        ++row;
      }
    }
  }
  if (row >= rows()) {
    // The new bottom line takes the attribute of the cell under the cursor.
    uint8_t attribute = memory_[pageAddress(page) + ((rows() - 1) * columns() + column) * 2 + 1];
    scrollUp(1, attribute, 0, 0, rows() - 1, columns() - 1, page);
    row = rows() - 1;
  }
  setCursor(page, row, column);
}

bool Machine::videoService(platform::Registers& r) {
  switch (r.ah) {
    case pc::SetCursorPosition:
      setCursor(r.bh & 7, r.dh, r.dl);
      return true;
    case pc::GetCursorPosition:
      r.dh = cursorRow(r.bh & 7);
      r.dl = cursorColumn(r.bh & 7);
      r.cx = peekWord(bda(pc::CursorShape));
      return true;
    case pc::ScrollWindowUp:
      scrollUp(r.al, r.bh, r.ch, r.cl, r.dh, r.dl, displayedPage());
      if (observer_) observer_->afterScreenCleared(*this);
      return true;
    case pc::TeletypeOutput:
      teletype(r.al, displayedPage());
      return true;
    case pc::GetVideoMode:
      r.ah = columns();
      r.al = videoMode();
      r.bh = displayedPage();
      return true;
    case pc::AlternateFunctions:
      if (r.bl != pc::EgaInformation) return false;
      // A BIOS without the service leaves every register as it was.
      if (config_.video.hasEgaInformation) {
        r.bh = config_.video.egaMonochrome;
        r.bl = config_.video.egaMemory;
        r.ch = config_.video.egaFeatures;
        r.cl = config_.video.egaSwitches;
      }
      return true;
    case pc::DisplayCombination:
      if (r.al != pc::ReadDisplayCombinationCode) return false;
      if (config_.video.hasDisplayCombination) {
        r.al = pc::DisplayCombinationPresent;
        r.bl = config_.video.activeDisplayCode;
        r.bh = config_.video.alternateDisplayCode;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace sim
