// Draws a page of text memory as a display adapter shows it: each character
// in the adapter's character cell from its code page 437 font (the fonts read
// from console-data's files, cp437_fonts.h), each attribute in the adapter's
// colours.
//
// Colour text modes (0-3) use the 16 colours of the CGA, EGA and VGA text
// palette, with brown for colour 6. Mode 7 uses the monochrome attributes of
// the MDA: 00h and the other blank-on-blank attributes are invisible, a
// foreground of 1 is underlined, 70h is reverse video, bit 3 is intense;
// normal is drawn AAAAAAh and intense FFFFFFh on black. Bit 7 is taken as
// the BIOS sets it at start, as blink: the picture shows the blinking
// characters in their visible phase, and backgrounds have only colours 0-7.
// The cursor, which blinks too, is not drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "pictures/cp437_fonts.h"

namespace pictures {

// Adapters by the character cells they draw text in.
enum class Adapter : uint8_t {
  Monochrome,  // MDA and Hercules card: 9 x 14
  Cga,         // 8 x 8
  Ega,         // 8 x 14 in colour modes, 9 x 14 in mode 7
  Mcga,        // 8 x 16
  Vga,         // 9 x 16
};

struct TextScreen {
  Adapter adapter = Adapter::Vga;
  uint8_t mode = 3;      // BIOS video mode
  uint8_t columns = 80;  // 40 or 80
  uint8_t rows = 25;     // 25; an EGA or VGA shows 43 or 50 with its 8-line font
  // An analog monochrome display on a VGA or MCGA: the BIOS sums each colour to a grey.
  bool analogMonochromeDisplay = false;
  const uint8_t* cells = nullptr;  // character and attribute of each cell, row by row
};

// A character cell: 8 or 9 pixels wide (the ninth column repeats the eighth
// for the line-drawing characters C0h-DFh and is background for the others),
// and as high as the font. A monitor shows the 200 lines of a CGA's text
// modes as tall as the 400 of a VGA, so there each row of the font is drawn
// as two rows of pixels.
struct CellSize {
  int width;
  int height;             // rows of the font
  int rowsPerFontRow = 1;  // rows of pixels each font row is drawn as
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue of each pixel, rows from the top

  uint32_t pixel(int x, int y) const;  // as 0xRRGGBB
};

// The cell of `screen`'s adapter in its mode; nothing for a graphics mode.
base::Result<CellSize> CellSizeOf(const TextScreen& screen);

// The whole screen: 80 x 25 cells make 720 x 400 pixels on a VGA, 640 x 400
// on an MCGA, 640 x 400 on a CGA (200 lines, each drawn twice), 720 x 350 on an MDA or Hercules card and
// 640 x 350 on an EGA in colour. In 40-column modes each pixel is twice as
// wide, as the slower dot clock draws it.
base::Result<Image> DrawTextScreen(const TextScreen& screen, const Cp437Fonts& fonts);

// The colour in which a cell of `attribute` on `screen` draws its character,
// as 0xRRGGBB: that of the cursor over the cell too.
uint32_t ForegroundOf(const TextScreen& screen, uint8_t attribute);

}  // namespace pictures
