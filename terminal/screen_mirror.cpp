#include "terminal/screen_mirror.h"

#include <algorithm>

#include "terminal/attribute.h"
#include "terminal/cp437.h"

namespace terminal {

namespace {

constexpr char HideCursor[] = "\x1b[?25l";
constexpr char ShowCursor[] = "\x1b[?25h";

std::string moveTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

uint16_t cellAt(const TextPage& page, int row, int column) {
  const uint8_t* cell = page.cells + (row * page.columns + column) * 2;
  return static_cast<uint16_t>(cell[0] | (cell[1] << 8));
}

}  // namespace

std::string ScreenMirror::clear(TerminalSize size) {
  // Erasing with the blank attribute selected paints every cell of the
  // terminal, beyond 80 x 25 too, as blank cells of that attribute.
  std::string out = GraphicRendition(BlankAttribute) + "\x1b[2J\x1b[H";
  std::fill(shown_.begin(), shown_.end(), static_cast<uint16_t>(' ' | BlankAttribute << 8));
  size_ = size;
  known_ = true;
  allBlank_ = true;
  cursorRow_ = 0;
  cursorColumn_ = 0;
  return out;
}

std::string ScreenMirror::update(const TextPage& page, TerminalSize size) {
  std::string out;
  if (page.rows != rows_ || page.columns != columns_) {
    rows_ = page.rows;
    columns_ = page.columns;
    shown_.assign(static_cast<size_t>(rows_) * columns_, static_cast<uint16_t>(' ' | BlankAttribute << 8));
    known_ = known_ && allBlank_;
  }
  // A resized terminal may have moved or dropped what it showed.
  if (size.rows != size_.rows || size.columns != size_.columns) known_ = false;
  if (!known_) out += clear(size);

  int rows = std::min(page.rows, size.rows);
  int columns = std::min(page.columns, size.columns);
  int attribute = -1;  // what the terminal is set to, once this update has set it
  bool drew = false;
  for (int row = 0; row < rows; ++row) {
    int column = 0;
    while (column < columns) {
      uint16_t* shown = &shown_[row * columns_ + column];
      uint16_t cell = cellAt(page, row, column);
      if (*shown == cell) {
        ++column;
        continue;
      }
      if (!drew) out += HideCursor;
      drew = true;
      allBlank_ = false;
      // A run of changed cells goes out after one cursor move.
      out += moveTo(row, column);
      while (column < columns && (cell = cellAt(page, row, column)) != *shown) {
        if ((cell >> 8) != attribute) {
          attribute = cell >> 8;
          out += GraphicRendition(static_cast<uint8_t>(attribute));
        }
        out += Cp437ToUtf8(static_cast<uint8_t>(cell & 0xFF));
        *shown = cell;
        ++column;
        ++shown;
      }
    }
  }

  int cursorRow = std::clamp(page.cursorRow, 0, std::max(rows, 1) - 1);
  int cursorColumn = std::clamp(page.cursorColumn, 0, std::max(columns, 1) - 1);
  if (drew || cursorRow != cursorRow_ || cursorColumn != cursorColumn_) {
    out += moveTo(cursorRow, cursorColumn);
    cursorRow_ = cursorRow;
    cursorColumn_ = cursorColumn;
  }
  if (drew) out += ShowCursor;
  return out;
}

}  // namespace terminal
