// Keeps a terminal showing one page of a text screen: remembers what the
// terminal shows and works out the escape sequences that bring it up to date,
// sending only the cells that changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace terminal {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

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
  // The blank cell a cleared screen holds: a space in light grey on black.
  static constexpr uint8_t BlankAttribute = 0x07;

  // Blanks the whole terminal, of `size`, in the blank attribute and homes its cursor.
  std::string clear(TerminalSize size);
  // Draws what changed on `page` since the last update, clipped to `size`,
  // and puts the terminal cursor where the page's cursor is.
  std::string update(const TextPage& page, TerminalSize size);
  // The terminal's content is no longer known (resized, or another program
  // used it): the next update clears it and draws everything.
  void forget() { known_ = false; }

 private:
  std::vector<uint16_t> shown_;  // character | attribute << 8, per cell
  int rows_ = 0;
  int columns_ = 0;
  TerminalSize size_{0, 0};
  bool known_ = false;    // shown_ holds what the terminal shows
  bool allBlank_ = false; // nothing drawn since the terminal was cleared
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
};

}  // namespace terminal
