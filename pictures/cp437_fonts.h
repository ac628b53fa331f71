// The glyphs of code page 437 in the three heights the adapters' character
// generators use: 8 rows (CGA; EGA and VGA in 43 and 50 lines), 14 (MDA,
// Hercules, EGA) and 16 (MCGA, VGA). They are made at build time from Linux
// console fonts (make_cp437_fonts) and compiled in.
#pragma once

#include <cstdint>

namespace pictures {

// `height` rows of 8 pixels, one byte a row, the leftmost pixel in the top
// bit; nullptr for a height there is no font of.
const uint8_t* Cp437Glyph(int height, uint8_t code);

}  // namespace pictures
