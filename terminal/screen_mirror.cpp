#include "terminal/screen_mirror.h"

#include <algorithm>

#include "terminal/cp437.h"

namespace terminal {

namespace {

uint32_t cellAt(const TextPage& page, int row, int column) {
  const uint8_t* cell = page.cells + (row * page.columns + column) * 2;
  return static_cast<uint32_t>(cell[0] | (cell[1] << 8));
}

}  // namespace

uint32_t ScreenMirror::clearedCell() const {
  return controls_.clearPaintsColours() ? ' ' | BlankAttribute << 8 : NotACell;
}

std::string ScreenMirror::clear(TerminalSize size) {
  // Where clearing paints the colours set, it paints every cell of the
  // terminal, beyond 80 x 25 too, as blank cells of the blank attribute.
  std::string out = controls_.clearPaintsColours() ? controls_.rendition(BlankAttribute) : controls_.normal();
  out += controls_.clearScreen();
  std::fill(shown_.begin(), shown_.end(), clearedCell());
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
    shown_.assign(static_cast<size_t>(rows_) * columns_, clearedCell());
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
      uint32_t* shown = &shown_[row * columns_ + column];
      uint32_t cell = cellAt(page, row, column);
      if (*shown == cell) {
        ++column;
        continue;
      }
      if (!drew) out += controls_.hideCursor();
      drew = true;
      allBlank_ = false;
      // A run of changed cells goes out after one cursor move.
      out += controls_.moveTo(row, column);
      while (column < columns && (cell = cellAt(page, row, column)) != *shown) {
        if (static_cast<int>(cell >> 8) != attribute) {
          attribute = static_cast<int>(cell >> 8);
          out += controls_.rendition(static_cast<uint8_t>(attribute));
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
    out += controls_.moveTo(cursorRow, cursorColumn);
    cursorRow_ = cursorRow;
    cursorColumn_ = cursorColumn;
  }
  if (drew) out += controls_.showCursor();
  return out;
}

}  // namespace terminal
