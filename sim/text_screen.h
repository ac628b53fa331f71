// The text screen as the video BIOS keeps it, for whatever shows it (a
// picture, a terminal, a report): the mode, rows and columns from the BIOS
// data area, and one page's cells and cursor, read through the machine's one
// checked way into memory. The cells are where the BIOS itself would put
// them, whatever a program left in the BIOS data area: cell i of page p at
// offset p * page size + 2 * i of the mode's segment, cut to 16 bits.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class Machine;

struct TextScreenView {
  uint8_t mode = 3;       // BIOS video mode
  uint16_t rows = 25;     // 25, or the rows byte plus one on EGA-class BIOSes (up to 256)
  uint8_t columns = 80;
  uint8_t page = 0;       // the one whose cells these are
  uint16_t segment = 0xB800;  // of the mode's text memory
  uint16_t offset = 0;        // of the page in it
  uint8_t cursorRow = 0;      // of that page
  uint8_t cursorColumn = 0;
  std::vector<uint8_t> cells;  // character and attribute of each cell, row by row

  uint8_t character(int row, int column) const { return cells[2 * (row * columns + column)]; }
  uint8_t attribute(int row, int column) const { return cells[2 * (row * columns + column) + 1]; }
};

// The displayed page, as the adapter shows it.
TextScreenView ViewOfDisplayedPage(const Machine& machine);
// Any page.
TextScreenView ViewOfPage(const Machine& machine, uint8_t page);

}  // namespace sim
