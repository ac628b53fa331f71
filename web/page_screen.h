// What the page shows of the simulated PC's screen: the displayed page drawn
// as dosrun --screenshot draws it (pictures/), the same page as text for
// screen readers and copying, and the box of the BIOS cursor, which the page
// blinks over the picture.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pictures/cp437_fonts.h"
#include "sim/machine.h"

namespace web {

// In pixels of the picture; not shown when `visible` is false.
struct CursorBox {
  bool visible = false;
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t colour = 0;  // 0xRRGGBB
};

class PageScreen {
 public:
  explicit PageScreen(pictures::Cp437Fonts fonts) : fonts_(std::move(fonts)) {}

  // Draws the displayed page of `machine` again if it changed since the last
  // call; true when it did. A screen that cannot be drawn (a graphics mode)
  // leaves the picture as it was and says why in problem().
  bool update(const sim::Machine& machine);

  // Red, green, blue and opacity of each pixel, rows from the top.
  const std::vector<uint8_t>& rgba() const { return rgba_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The rows of the page in Unicode (UTF-8), each ended by a line feed.
  const std::string& text() const { return text_; }
  const CursorBox& cursor() const { return cursor_; }
  const std::string& problem() const { return problem_; }

 private:
  pictures::Cp437Fonts fonts_;
  std::vector<uint8_t> shown_;  // what the picture was drawn from
  std::vector<uint8_t> rgba_;
  int width_ = 0, height_ = 0;
  std::string text_;
  CursorBox cursor_;
  std::string problem_;
};

}  // namespace web
