// Keeps a terminal showing one page of a text screen: remembers what the
// terminal shows and works out the escape sequences that bring it up to date,
// sending only the cells that changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "terminal/cp437.h"
#include "terminal/terminal_controls.h"
#include "terminal/terminal_size.h"

namespace terminal {

// One page of text-mode video memory: character and attribute bytes per cell.
struct TextPage {
  const uint8_t* cells;  // rows * columns * 2 bytes
  int rows;
  int columns;
  int cursorRow;     // 0-based, as the BIOS keeps it
  int cursorColumn;
};

class ScreenMirror {
 public:
  // The blank cell a cleared screen holds: a space in the BIOS's normal attribute.
  static constexpr uint8_t BlankAttribute = NormalAttribute;

  // Draws with `controls`, which must outlive the mirror and draw the
  // screen, in the glyphs of the terminal's character set.
  explicit ScreenMirror(const TerminalControls& controls);

  // Blanks the whole terminal, of `size`, and homes its cursor: in the blank
  // attribute where clearing paints the colours set before it; else in the
  // terminal's own colours, and the page's blanks are drawn on it after.
  std::string clear(TerminalSize size);
  // Draws what changed on `page` since the last update, clipped to `size`,
  // and puts the terminal cursor where the page's cursor is.
  std::string update(const TextPage& page, TerminalSize size);
  // The terminal's content is no longer known (resized, or another program
  // used it): the next update clears it and draws everything.
  void forget() { known_ = false; }

  // The terminal's row below every cell of the page it shows that is not a
  // blank (a space in the blank attribute), and not above its cursor: where
  // a shell's prompt goes when the command is cut short. It is the
  // terminal's row count when that is below its last row.
  int rowBelowPicture() const;
  // What puts the terminal's cursor at the start of that row, scrolling the
  // terminal by a line when it is below the last.
  std::string moveBelowPicture() const;

 private:
  void markCleared();
  // Draws cells `from` to `to` of a row of the page, changing the terminal's
  // attribute where needed.
  void drawRun(const uint8_t* cells, int from, int to, std::string& out);
  // The rendition a cell is drawn in: its attribute, with BlockStyle added
  // for a full block drawn as a blank in its colour.
  int styleOf(const uint8_t* cell) const {
    return blocksAsColour_ && cell[0] == FullBlock ? BlockStyle | cell[1] : cell[1];
  }
  std::string renditionOf(int style) const;
  static constexpr uint8_t FullBlock = 0xDB;
  static constexpr int BlockStyle = 0x100;

  const TerminalControls& controls_;
  bool blocksAsColour_;
  GlyphTable glyphs_;
  std::vector<uint16_t> shown_;   // per cell of the page, its character and attribute bytes as in memory
  std::vector<bool> unpainted_;   // per row: blanks in the terminal's own colours, which no cell matches
  int rows_ = 0;
  int columns_ = 0;
  TerminalSize size_{0, 0};
  bool known_ = false;    // shown_ holds what the terminal shows
  bool allBlank_ = false; // nothing drawn since the terminal was cleared
  int style_ = -1;        // the terminal's rendition during an update (styleOf), -1 before any is set
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
};

}  // namespace terminal
