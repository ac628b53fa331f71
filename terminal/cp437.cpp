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

// The nearest ASCII character of the pictures 00h to 1Fh (a blank, faces,
// card suits, bullets, notes, arrows), of the house at 7Fh, and of 80h to
// FFh, sixteen codes a line.
constexpr char PicturesInAscii[] = " oo****o#o#o+dd*" "><|!PS-|^v><L-^v";
constexpr char HouseInAscii = '^';
constexpr char UpperHalfInAscii[] =
    "CueaaaaceeeiiiAA"  // 80h: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"  // 90h: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--//!<>"  // A0h: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    ".:#|++++++|+++++"  // B0h: ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++=++"  // C0h: └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"  // D0h: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "asGpSsmtFTOd8fen"  // E0h: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><||/~o..vn2# "; // F0h: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ and the no-break space
static_assert(sizeof PicturesInAscii == 0x20 + 1 && sizeof UpperHalfInAscii == 0x80 + 1);

constexpr char NearestAscii(int code) {
  if (code < 0x20) return PicturesInAscii[code];
  if (code == 0x7F) return HouseInAscii;
  if (code >= 0x80) return UpperHalfInAscii[code - 0x80];
  return static_cast<char>(code);
}

constexpr GlyphTable AsciiAll() {
  GlyphTable table{};
  for (int code = 0; code < 256; ++code) table.glyph[code] = {{NearestAscii(code)}, 1};
  return table;
}

}  // namespace

constexpr GlyphTable Utf8Glyphs = EncodeAll();
constexpr GlyphTable AsciiGlyphs = AsciiAll();

const GlyphTable& GlyphsFor(CharacterSet characters) {
  return characters == CharacterSet::Utf8 ? Utf8Glyphs : AsciiGlyphs;
}

std::string_view Cp437ToUtf8(uint8_t code) {
  const Glyph& glyph = Utf8Glyphs.glyph[code];
  return {glyph.bytes, glyph.length};
}

}  // namespace terminal
