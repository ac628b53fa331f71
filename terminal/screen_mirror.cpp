#include "terminal/screen_mirror.h"

#include <algorithm>
#include <cstring>

#include "terminal/cp437.h"

namespace terminal {

namespace {

// The two bytes of a cell as one value, in the host's order, as shown_ keeps them.
uint16_t cellAt(const uint8_t* cells, int column) {
  uint16_t cell;
  std::memcpy(&cell, cells + 2 * column, 2);
  return cell;
}

uint16_t blankCell() {
  constexpr uint8_t bytes[2] = {' ', ScreenMirror::BlankAttribute};
  return cellAt(bytes, 0);
}

}  // namespace

ScreenMirror::ScreenMirror(const TerminalControls& controls)
    : controls_(controls), blocksAsColour_(controls.blocksAsColour()), glyphs_(GlyphsFor(controls.characterSet())) {
  if (blocksAsColour_) glyphs_.glyph[FullBlock] = {{' '}, 1};
}

std::string ScreenMirror::renditionOf(int style) const {
  uint8_t attribute = static_cast<uint8_t>(style);
  return style & BlockStyle ? controls_.blockRendition(attribute) : controls_.rendition(attribute);
}

void ScreenMirror::markCleared() {
  if (controls_.clearPaintsColours()) {
    std::fill(shown_.begin(), shown_.end(), blankCell());
    unpainted_.assign(static_cast<size_t>(rows_), false);
  } else {
    unpainted_.assign(static_cast<size_t>(rows_), true);
  }
}

std::string ScreenMirror::clear(TerminalSize size) {
  // Where clearing paints the colours set, it paints every cell of the
  // terminal, beyond 80 x 25 too, as blank cells of the blank attribute.
  std::string out = controls_.clearPaintsColours() ? controls_.rendition(BlankAttribute) : controls_.normal();
  out += controls_.clearScreen();
  markCleared();
  size_ = size;
  known_ = true;
  allBlank_ = true;
  cursorRow_ = 0;
  cursorColumn_ = 0;
  return out;
}

void ScreenMirror::drawRun(const uint8_t* cells, int from, int to, std::string& out) {
  const Glyph* glyphs = glyphs_.glyph;
  while (from < to) {
    int style = styleOf(cells + 2 * from);
    if (style != style_) {
      style_ = style;
      out += renditionOf(style);
    }
    int end = from;
    while (end < to && styleOf(cells + 2 * end) == style) ++end;
    size_t start = out.size();
    out.resize(start + 3 * static_cast<size_t>(end - from));
    char* next = out.data() + start;
    for (int column = from; column < end; ++column) {
      const Glyph& glyph = glyphs[cells[2 * column]];
      std::memcpy(next, glyph.bytes, 3);
      next += glyph.length;
    }
    out.resize(static_cast<size_t>(next - out.data()));
    from = end;
  }
}

int ScreenMirror::rowBelowPicture() const {
  int rows = std::min(rows_, size_.rows);
  int columns = std::min(columns_, size_.columns);
  int cursorRow = std::max(cursorRow_, 0);
  uint16_t blank = blankCell();
  for (int row = rows - 1; row >= cursorRow; --row) {
    if (unpainted_[row]) continue;
    const uint16_t* shown = &shown_[static_cast<size_t>(row) * columns_];
    if (std::any_of(shown, shown + columns, [blank](uint16_t cell) { return cell != blank; })) return row + 1;
  }
  return cursorRow;
}

std::string ScreenMirror::moveBelowPicture() const {
  int row = rowBelowPicture();
  if (row < size_.rows) return controls_.moveTo(row, 0);
  return controls_.moveTo(size_.rows - 1, 0) + "\r\n";
}

std::string ScreenMirror::update(const TextPage& page, TerminalSize size) {
  std::string out;
  if (page.rows != rows_ || page.columns != columns_) {
    rows_ = page.rows;
    columns_ = page.columns;
    shown_.assign(static_cast<size_t>(rows_) * columns_, 0);
    known_ = known_ && allBlank_;
    if (known_) markCleared();
  }
  // A resized terminal may have moved or dropped what it showed.
  if (size.rows != size_.rows || size.columns != size_.columns) known_ = false;
  if (!known_) out += clear(size);

  int rows = std::min(page.rows, size.rows);
  int columns = std::min(page.columns, size.columns);
  style_ = -1;
  bool drew = false;
  for (int row = 0; row < rows; ++row) {
    const uint8_t* cells = page.cells + static_cast<size_t>(row) * page.columns * 2;
    uint16_t* shown = &shown_[static_cast<size_t>(row) * columns_];
    bool unpainted = unpainted_[row];
    if (!unpainted && std::memcmp(cells, shown, 2 * static_cast<size_t>(columns)) == 0) continue;
    int column = 0;
    while (column < columns) {
      if (!unpainted && shown[column] == cellAt(cells, column)) {
        ++column;
        continue;
      }
      // A run of changed cells goes out after one cursor move.
      int end = column + 1;
      while (end < columns && (unpainted || shown[end] != cellAt(cells, end))) ++end;
      if (!drew) {
        // Room for every cell as a three-byte glyph and a move per row.
        out.reserve(out.size() + static_cast<size_t>(rows) * (columns * 3 + 16));
        out += controls_.hideCursor();
        drew = true;
        allBlank_ = false;
      }
      out += controls_.moveTo(row, column);
      drawRun(cells, column, end, out);
      std::memcpy(shown + column, cells + 2 * column, 2 * static_cast<size_t>(end - column));
      column = end;
    }
    unpainted_[row] = false;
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
