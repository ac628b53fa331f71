// Reading PC Screen Fonts: the glyphs and the Unicode table of both versions,
// and the code page 437 glyphs made from Debian's console-data fonts as
// dosrun reads them.
#include <gtest/gtest.h>

#include <vector>

#include "pictures/cp437_fonts.h"
#include "pictures/psf.h"
#include "tests/pictures/installed_fonts.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

using Bytes = std::vector<uint8_t>;

void append16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void append32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}

// A PSF1 font of 256 glyphs, 2 rows high, glyph g drawn as rows g and ~g,
// with a Unicode table: glyph 01h shows U+263A, glyph 41h shows 'A' and, as a
// sequence only, 'A' with a combining acute accent; no other glyph has an entry.
Bytes Psf1WithTable() {
  Bytes b = {0x36, 0x04, 0x02, 2};
  for (int g = 0; g < 256; ++g) {
    b.push_back(static_cast<uint8_t>(g));
    b.push_back(static_cast<uint8_t>(~g));
  }
  for (int g = 0; g < 256; ++g) {
    if (g == 0x01) append16(b, 0x263A);
    if (g == 0x41) {
      append16(b, 0x0041);
      append16(b, 0xFFFE);
      append16(b, 0x00C1);  // in the sequence: never a character of its own
      append16(b, 0x0301);
    }
    append16(b, 0xFFFF);
  }
  return b;
}

// A PSF2 font of three glyphs 9 pixels wide (two bytes a row) and 2 rows high.
Bytes Psf2WithTable() {
  Bytes b = {0x72, 0xB5, 0x4A, 0x86};
  append32(b, 0);   // version
  append32(b, 32);  // header size
  append32(b, 1);   // flags: has a Unicode table
  append32(b, 3);   // glyphs
  append32(b, 4);   // bytes a glyph
  append32(b, 2);   // height
  append32(b, 9);   // width
  b.insert(b.end(), {0xFF, 0x80, 0x00, 0x00, 0x18, 0x00, 0x18, 0x00, 0x81, 0x00, 0x42, 0x80});
  b.insert(b.end(), {'A', 0xFF});
  b.insert(b.end(), {0xE2, 0x94, 0x80, 0xFE, 'e', 0xCC, 0x81, 0xFF});  // U+2500; sequence e + U+0301
  b.insert(b.end(), {0xF0, 0x9F, 0x98, 0x80, 'B', 0xFF});              // U+1F600 and 'B'
  return b;
}

TEST(Psf1, ReadsGlyphsAndSingleCharactersOfTheTable) {
  auto font = pictures::ReadPsf(Psf1WithTable());
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->width, 8);
  EXPECT_EQ(font->height, 2);
  ASSERT_EQ(font->glyphs.size(), 256u);
  EXPECT_EQ(font->glyphs[0x41], (Bytes{0x41, 0xBE}));
  EXPECT_EQ(font->glyphFor(0x263A), std::optional<int>(0x01));
  EXPECT_EQ(font->glyphFor(U'A'), std::optional<int>(0x41));
  EXPECT_EQ(font->glyphFor(0x00C1), std::nullopt);
  EXPECT_EQ(font->glyphFor(U'B'), std::nullopt);
}

TEST(Psf1, WithoutATableHasGlyphsInTheirOrderOnly) {
  Bytes b = {0x36, 0x04, 0x00, 1};
  for (int g = 0; g < 256; ++g) b.push_back(static_cast<uint8_t>(g ^ 0x5A));
  auto font = pictures::ReadPsf(b);
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->glyphs[0x9B], (Bytes{0x9B ^ 0x5A}));
  EXPECT_TRUE(font->glyphOf.empty());
}

TEST(Psf2, ReadsWideRowsAndUtf8CharactersOfTheTable) {
  auto font = pictures::ReadPsf(Psf2WithTable());
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->width, 9);
  EXPECT_EQ(font->height, 2);
  EXPECT_EQ(font->bytesPerRow(), 2);
  ASSERT_EQ(font->glyphs.size(), 3u);
  EXPECT_EQ(font->glyphs[2], (Bytes{0x81, 0x00, 0x42, 0x80}));
  EXPECT_EQ(font->glyphFor(U'A'), std::optional<int>(0));
  EXPECT_EQ(font->glyphFor(0x2500), std::optional<int>(1));
  EXPECT_EQ(font->glyphFor(U'e'), std::nullopt);
  EXPECT_EQ(font->glyphFor(0x0301), std::nullopt);
  EXPECT_EQ(font->glyphFor(0x1F600), std::optional<int>(2));
  EXPECT_EQ(font->glyphFor(U'B'), std::optional<int>(2));
}

// A PSF2 header of one glyph `width` x `height` and no glyph after it.
Bytes Psf2OfSize(uint32_t width, uint32_t height) {
  Bytes b = {0x72, 0xB5, 0x4A, 0x86};
  for (uint32_t v : {0u, 32u, 0u, 1u, 0u, height, width}) append32(b, v);
  return b;
}

struct BadFont {
  const char* name;
  Bytes bytes;
};

class BadFonts : public ::testing::TestWithParam<BadFont> {};

TEST_P(BadFonts, AreRefusedWithAReason) {
  auto font = pictures::ReadPsf(GetParam().bytes);
  EXPECT_FALSE(font);
  EXPECT_FALSE(font.error().empty());
}

Bytes cut(Bytes b, size_t length) {
  b.resize(length);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFonts,
    ::testing::Values(BadFont{"NotAFont", {'B', 'M', 0, 0, 0, 0}},
                      BadFont{"Psf1GlyphsCutShort", cut(Psf1WithTable(), 4 + 300)},
                      BadFont{"Psf1TableCutShort", cut(Psf1WithTable(), 4 + 512 + 10)},
                      BadFont{"Psf2TableCutShort", cut(Psf2WithTable(), 32 + 12 + 3)},
                      BadFont{"Psf2HeaderCutShort", cut(Psf2WithTable(), 20)},
                      BadFont{"Psf1OfNoRows", {0x36, 0x04, 0x00, 0}},
                      BadFont{"Psf2OfAHugeSize", Psf2OfSize(0x40000000, 0x40000000)}),
    CaseName<BadFont>);

// The glyphs made from the console-data fonts, against rows of those fonts.
struct GlyphCase {
  const char* name;
  int height;
  uint8_t code;
  Bytes rows;
};

class Cp437Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyphs, AreTheFontsGlyphs) {
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  ASSERT_NE(fonts, nullptr);
  const uint8_t* glyph = fonts->glyph(GetParam().height, GetParam().code);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(Bytes(glyph, glyph + GetParam().height), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, Cp437Glyphs,
    ::testing::Values(
        // default8x16, found through its Unicode table.
        GlyphCase{"V8x16", 16, 'V',
                  {0x00, 0x00, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0x66, 0x3C, 0x18, 0x00, 0x00, 0x00, 0x00}},
        GlyphCase{"ShadeDark8x16", 16, 0xB2,
                  {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77}},
        // cp865-8x14 in its own order.
        GlyphCase{"V8x14", 14, 'V', {0x00, 0x00, 0x00, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x10, 0x00, 0x00}},
        // 9Bh is the cent sign of cp850-8x14 (its BDh), not the o-slash of code page 865.
        GlyphCase{"Cent8x14", 14, 0x9B,
                  {0x00, 0x00, 0x18, 0x18, 0x7C, 0xC6, 0xC0, 0xC0, 0xC6, 0x7C, 0x18, 0x18, 0x00, 0x00}},
        GlyphCase{"V8x8", 8, 'V', {0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x00}},
        // 9Dh is the yen sign of cp850-8x8 (its BEh).
        GlyphCase{"Yen8x8", 8, 0x9D, {0x66, 0x66, 0x3C, 0x7E, 0x18, 0x7E, 0x18, 0x18}},
        GlyphCase{"NulIsBlank8x8", 8, 0x00, {0, 0, 0, 0, 0, 0, 0, 0}}),
    CaseName<GlyphCase>);

TEST(Cp437Glyphs, NoFontOfOtherHeights) {
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->glyph(12, 'A'), nullptr);
}

}  // namespace
