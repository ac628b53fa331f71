// Linux console fonts in the PC Screen Font formats, version 1 and 2: the
// glyph bitmaps and, when the file has one, the table of the Unicode
// characters each glyph shows.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace pictures {

struct ConsoleFont {
  int width = 0;   // pixels; each row is (width + 7) / 8 bytes, leftmost pixel in the top bit
  int height = 0;  // rows
  std::vector<std::vector<uint8_t>> glyphs;
  // Each single character of the Unicode table and the first glyph that shows it.
  // Empty when the file has no table: then the glyphs are in the order of a code page.
  std::map<char32_t, int> glyphOf;

  int bytesPerRow() const { return (width + 7) / 8; }
  std::optional<int> glyphFor(char32_t character) const;
};

// Reads a PSF1 or PSF2 font from the bytes of its (uncompressed) file.
base::Result<ConsoleFont> ReadPsf(const std::vector<uint8_t>& bytes);

}  // namespace pictures
