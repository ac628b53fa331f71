#include "terminal/cp437.h"

#include "platform/code_page_437.h"

namespace terminal {

namespace {

// Every code point here is below U+10000, so UTF-8 takes one to three bytes.
constexpr Glyph Encode(char32_t c) {
  if (c < 0x80) return {{static_cast<char>(c)}, 1};
  if (c < 0x800) return {{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))}, 2};
  return {{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))},
          3};
}

constexpr GlyphTable EncodeAll() {
  GlyphTable table{};
  for (int code = 0; code < 256; ++code) table.glyph[code] = Encode(pc::CodePage437[code]);
  return table;
}

}  // namespace

constexpr GlyphTable Utf8Glyphs = EncodeAll();

std::string_view Cp437ToUtf8(uint8_t code) {
  const Glyph& glyph = Utf8Glyphs.glyph[code];
  return {glyph.bytes, glyph.length};
}

}  // namespace terminal
