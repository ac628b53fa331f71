#include "terminal/screen_mirror.h"

#include <algorithm>

#include "terminal/cp437.h"

namespace terminal {

namespace {

// Cell `column` of a row of character and attribute bytes.
uint32_t cellAt(const uint8_t* row, int column) {
  return static_cast<uint32_t>(row[2 * column] | (row[2 * column + 1] << 8));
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
    const uint8_t* cells = page.cells + static_cast<size_t>(row) * page.columns * 2;
    uint32_t* shown = &shown_[static_cast<size_t>(row) * columns_];
    int column = 0;
    while (column < columns) {
      if (shown[column] == cellAt(cells, column)) {
        ++column;
        continue;
      }
      if (!drew) {
        // Room for every cell as a three-byte glyph and a move per row.
        out.reserve(out.size() + static_cast<size_t>(rows) * (columns * 3 + 16));
        out += controls_.hideCursor();
      }
      drew = true;
      allBlank_ = false;
      // A run of changed cells goes out after one cursor move.
      out += controls_.moveTo(row, column);
      uint32_t cell;
      while (column < columns && (cell = cellAt(cells, column)) != shown[column]) {
        if (static_cast<int>(cell >> 8) != attribute) {
          attribute = static_cast<int>(cell >> 8);
          out += controls_.rendition(static_cast<uint8_t>(attribute));
        }
        // Byte by byte: a glyph is one to three bytes, too few for a copy.
        for (char byte : Cp437ToUtf8(static_cast<uint8_t>(cell & 0xFF))) out.push_back(byte);
        shown[column] = cell;
        ++column;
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
