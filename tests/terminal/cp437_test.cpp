// The glyphs of the PC character set as the terminal gets them.
#include <gtest/gtest.h>

#include "terminal/cp437.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

struct GlyphCase {
  const char* name;
  uint8_t code;
  const char* utf8;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, AreTheCodePage437Pictures) { EXPECT_EQ(terminal::Cp437ToUtf8(GetParam().code), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(Table, Glyphs,
                         ::testing::Values(GlyphCase{"FullBlock", 0xDB, "\u2588"}, GlyphCase{"Space", 0x20, " "}, GlyphCase{"Nul", 0x00, " "},
                                           GlyphCase{"LetterA", 'A', "A"}, GlyphCase{"Tilde", '~', "~"}, GlyphCase{"SmilingFace", 0x01, "\u263A"},
                                           GlyphCase{"Bullet", 0x07, "\u2022"}, GlyphCase{"House", 0x7F, "\u2302"},
                                           GlyphCase{"CapitalCCedilla", 0x80, "\u00C7"}, GlyphCase{"LightShade", 0xB0, "\u2591"},
                                           GlyphCase{"HorizontalLine", 0xC4, "\u2500"}, GlyphCase{"DoubleHorizontalLine", 0xCD, "\u2550"},
                                           GlyphCase{"LowerHalfBlock", 0xDC, "\u2584"}, GlyphCase{"UpperHalfBlock", 0xDF, "\u2580"},
                                           GlyphCase{"SharpS", 0xE1, "\u00DF"}, GlyphCase{"BlackSquare", 0xFE, "\u25A0"},
                                           GlyphCase{"NoBreakSpace", 0xFF, "\u00A0"}),
                         CaseName<GlyphCase>);

}  // namespace
