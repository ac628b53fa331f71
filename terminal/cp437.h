// The glyphs of the PC character set (code page 437) as a terminal gets them,
// as a VGA draws them in text mode: codes 00h to 1Fh and 7Fh are pictures,
// not controls.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/character_set.h"

namespace terminal {

// One glyph's bytes, in a fixed place, so that a page of them is copied
// without a call per cell. None is longer than 3 bytes.
struct Glyph {
  char bytes[3];
  uint8_t length;
};

struct GlyphTable {
  Glyph glyph[256];
};

// Each code's glyph in UTF-8.
extern const GlyphTable Utf8Glyphs;
// Each code's nearest ASCII character, one byte from 20h to 7Eh: letters
// without their accents, lines and corners as - | = +, blocks and shades as
// # : ., arrows and triangles as < > ^ v.
extern const GlyphTable AsciiGlyphs;

const GlyphTable& GlyphsFor(CharacterSet characters);

std::string_view Cp437ToUtf8(uint8_t code);

}  // namespace terminal
