#include "terminal/cp437.h"

#include "platform/code_page_437.h"

namespace terminal {

namespace {

struct Glyph {
  char bytes[3];
  uint8_t length;
};

// Every code point here is below U+10000, so UTF-8 takes one to three bytes.
constexpr Glyph Encode(char32_t c) {
  if (c < 0x80) return {{static_cast<char>(c)}, 1};
  if (c < 0x800) return {{static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))}, 2};
  return {{static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))},
          3};
}

struct Glyphs {
  Glyph glyph[256];
  constexpr Glyphs() : glyph() {
    for (int code = 0; code < 256; ++code) glyph[code] = Encode(pc::CodePage437[code]);
  }
};

constexpr Glyphs Utf8;

}  // namespace

std::string_view Cp437ToUtf8(uint8_t code) {
  const Glyph& glyph = Utf8.glyph[code];
  return {glyph.bytes, glyph.length};
}

}  // namespace terminal
