#include "web/page_screen.h"

#include "pictures/screenshot.h"
#include "platform/code_page_437.h"
#include "platform/pc.h"
#include "sim/text_screen.h"

namespace web {

namespace {

constexpr uint8_t CursorHidden = 0x20;  // in the start line of the BIOS cursor shape
constexpr uint8_t ShapeLine = 0x1F;
constexpr uint8_t Opaque = 0xFF;

void appendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string textOf(const sim::TextScreenView& view) {
  std::string text;
  for (int row = 0; row < view.rows; ++row) {
    for (int column = 0; column < view.columns; ++column) {
      uint8_t code = view.character(row, column);
      // Code 00h shows as a blank, as in the character generators.
      appendUtf8(text, code == 0 ? U' ' : pc::CodePage437[code]);
    }
    text += '\n';
  }
  return text;
}

// What the picture depends on: the mode, the page's size and its cells.
std::vector<uint8_t> stateOf(const sim::TextScreenView& view) {
  std::vector<uint8_t> state = {view.mode, view.columns, static_cast<uint8_t>(view.rows)};
  state.insert(state.end(), view.cells.begin(), view.cells.end());
  return state;
}

// The cursor's scan lines from the shape in the BIOS data area. A shape within
// 8 lines on a taller cell is moved down as the EGA's and VGA's cursor
// emulation moves it (lines 6 and 7 become 13 and 14 of 16).
CursorBox cursorOf(const sim::Machine& machine, const sim::TextScreenView& view, const pictures::TextScreen& screen) {
  CursorBox box;
  base::Result<pictures::CellSize> cell = pictures::CellSizeOf(screen);
  if (!cell || view.cursorRow >= view.rows || view.cursorColumn >= view.columns) return box;
  uint16_t shape = machine.physReadWord(LinearAddress(BiosDataSegment, CursorShape));
  uint8_t start = HighByte(shape), end = LowByte(shape);
  if (start & CursorHidden) return box;
  int first = start & ShapeLine, last = end & ShapeLine;
  if (cell->height > 8 && last < 8) {
    if (first >= 4) first += cell->height - 9;
    last += cell->height - 9;
  }
  if (last >= cell->height) last = cell->height - 1;
  if (first > last) return box;
  int dot = view.columns <= 40 ? 2 : 1;
  box.visible = true;
  box.width = cell->width * dot;
  box.x = view.cursorColumn * box.width;
  box.y = (view.cursorRow * cell->height + first) * cell->rowsPerFontRow;
  box.height = (last - first + 1) * cell->rowsPerFontRow;
  box.colour = pictures::ForegroundOf(screen, view.attribute(view.cursorRow, view.cursorColumn));
  return box;
}

}  // namespace

bool PageScreen::update(const sim::Machine& machine) {
  sim::TextScreenView view = sim::ViewOfDisplayedPage(machine);
  pictures::TextScreen screen = pictures::ScreenOf(machine.video(), view);
  cursor_ = cursorOf(machine, view, screen);
  std::vector<uint8_t> state = stateOf(view);
  if (state == shown_) return false;
  base::Result<pictures::Image> image = pictures::DrawScreen(machine, fonts_);
  if (!image) {
    problem_ = image.error();
    return false;
  }
  problem_.clear();
  shown_ = std::move(state);
  width_ = image->width;
  height_ = image->height;
  rgba_.resize(static_cast<size_t>(width_) * height_ * 4);
  for (size_t pixel = 0, from = 0; from < image->rgb.size(); ++pixel, from += 3) {
    rgba_[4 * pixel] = image->rgb[from];
    rgba_[4 * pixel + 1] = image->rgb[from + 1];
    rgba_[4 * pixel + 2] = image->rgb[from + 2];
    rgba_[4 * pixel + 3] = Opaque;
  }
  text_ = textOf(view);
  return true;
}

}  // namespace web
