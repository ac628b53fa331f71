#include "sim/text_screen.h"

#include "sim/machine.h"

namespace sim {

TextScreenView ViewOfDisplayedPage(const Machine& machine) { return ViewOfPage(machine, machine.displayedPage()); }

TextScreenView ViewOfPage(const Machine& machine, uint8_t page) {
  const VideoBios& video = machine.videoBios();
  TextScreenView screen;
  screen.mode = video.mode();
  screen.rows = video.rows();
  screen.columns = video.columns();
  screen.page = page;
  screen.segment = video.segment();
  screen.offset = video.pageOffset(page);
  screen.cursorRow = video.cursorRow(page);
  screen.cursorColumn = video.cursorColumn(page);
  screen.cells.resize(2u * screen.rows * screen.columns);
  machine.realReadBytes(screen.segment, screen.offset, screen.cells);
  return screen;
}

}  // namespace sim
