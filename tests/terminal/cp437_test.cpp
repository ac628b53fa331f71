// The glyphs of the PC character set as the terminal gets them: in UTF-8,
// and as the nearest ASCII character where the locale has no UTF-8.
#include <gtest/gtest.h>

#include "terminal/cp437.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

// Checks the two tables that turn a PC character code into bytes for a terminal, and the choice
// between them. The tables are sampled by parameterised suites, one row to a test, and a loop over
// the 256 codes then holds the ASCII table to its general rule. The last tests go from a codeset
// name to a character set and from a character set to its table. The tests share no changing
// state, so they can run in any order.
struct GlyphCase {
  const char* name;
  uint8_t code;
  const char* utf8;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, AreTheCodePage437Pictures) { EXPECT_EQ(terminal::Cp437ToUtf8(GetParam().code), GetParam().utf8); }

// The rows take the edges of the code ranges. 0x00 must give a blank like 0x20, and 0x01, 0x07 and
// 0x7F must give pictures, since a raw 0x07 would ring the bell instead of showing a bullet. 0x80
// and 0xFF are the ends of the upper half.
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

struct AsciiCase {
  const char* name;
  uint8_t code;
  char ascii;
};

// Shares its name with the table under test, which is why the tests write terminal::AsciiGlyphs in
// full. The instantiated suite is called Table/AsciiGlyphs, so the plain TEST(AsciiGlyphs, ...)
// further down does not clash with this fixture.
class AsciiGlyphs : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiGlyphs, AreTheNearestAsciiCharacterInOneByte) {
  const terminal::Glyph& glyph = terminal::AsciiGlyphs.glyph[GetParam().code];
  // Stops the test here on a wrong length, so the next check looks at a byte only when it is the
  // whole glyph.
  ASSERT_EQ(glyph.length, 1);
  EXPECT_EQ(glyph.bytes[0], GetParam().ascii);
}

// The mapping cannot be undone: 0xB2, 0xDB, 0xDC and 0xFE all become '#'. The three shades keep
// their order of darkness as '.', ':' and '#'.
INSTANTIATE_TEST_SUITE_P(
    Table, AsciiGlyphs,
    ::testing::Values(
        // ASCII stays itself.
        AsciiCase{"LetterA", 'A', 'A'}, AsciiCase{"Tilde", '~', '~'}, AsciiCase{"Backslash", '\\', '\\'},
        AsciiCase{"Space", ' ', ' '}, AsciiCase{"Nul", 0x00, ' '},
        // Accented letters lose their accents.
        AsciiCase{"CapitalCCedilla", 0x80, 'C'}, AsciiCase{"UDiaeresis", 0x81, 'u'}, AsciiCase{"EAcute", 0x82, 'e'},
        AsciiCase{"CapitalADiaeresis", 0x8E, 'A'}, AsciiCase{"CapitalEAcute", 0x90, 'E'},
        AsciiCase{"CapitalODiaeresis", 0x99, 'O'}, AsciiCase{"NTilde", 0xA4, 'n'}, AsciiCase{"CapitalNTilde", 0xA5, 'N'},
        AsciiCase{"SharpS", 0xE1, 's'}, AsciiCase{"PoundSign", 0x9C, 'L'},
        AsciiCase{"InvertedQuestionMark", 0xA8, '?'}, AsciiCase{"LeftGuillemet", 0xAE, '<'},
        // Box drawing: lines and corners.
        AsciiCase{"VerticalLine", 0xB3, '|'}, AsciiCase{"HorizontalLine", 0xC4, '-'},
        AsciiCase{"DownAndRight", 0xDA, '+'}, AsciiCase{"UpAndLeft", 0xD9, '+'}, AsciiCase{"Cross", 0xC5, '+'},
        AsciiCase{"DoubleVertical", 0xBA, '|'}, AsciiCase{"DoubleHorizontal", 0xCD, '='},
        AsciiCase{"DoubleDownAndRight", 0xC9, '+'}, AsciiCase{"DoubleCross", 0xCE, '+'},
        // Blocks and shades.
        AsciiCase{"FullBlock", 0xDB, '#'}, AsciiCase{"LowerHalfBlock", 0xDC, '#'}, AsciiCase{"BlackSquare", 0xFE, '#'},
        AsciiCase{"LightShade", 0xB0, '.'}, AsciiCase{"MediumShade", 0xB1, ':'}, AsciiCase{"DarkShade", 0xB2, '#'},
        // Pictures of the control codes.
        AsciiCase{"SmilingFace", 0x01, 'o'}, AsciiCase{"Heart", 0x03, '*'}, AsciiCase{"Bullet", 0x07, 'o'},
        AsciiCase{"RightTriangle", 0x10, '>'}, AsciiCase{"UpArrow", 0x18, '^'}, AsciiCase{"DownArrow", 0x19, 'v'},
        AsciiCase{"RightArrow", 0x1A, '>'}, AsciiCase{"LeftArrow", 0x1B, '<'}, AsciiCase{"House", 0x7F, '^'},
        // Mathematics and the rest.
        AsciiCase{"Alpha", 0xE0, 'a'}, AsciiCase{"Pi", 0xE3, 'p'}, AsciiCase{"PlusMinus", 0xF1, '+'},
        AsciiCase{"GreaterOrEqual", 0xF2, '>'}, AsciiCase{"Degree", 0xF8, 'o'}, AsciiCase{"SuperscriptTwo", 0xFD, '2'},
        AsciiCase{"NoBreakSpace", 0xFF, ' '}),
    CaseName<AsciiCase>);

// No code sends a byte that an ASCII terminal cannot show.
TEST(AsciiGlyphs, AreAllOneByteFrom20hTo7Eh) {
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int code = 0; code < 256; ++code) {
    const terminal::Glyph& glyph = terminal::AsciiGlyphs.glyph[code];
    // A wrong length ends the whole sweep, while a byte out of range is reported and the sweep
    // goes on to the next code.
    ASSERT_EQ(glyph.length, 1) << "code " << code;
    // Both bounds together catch bytes of 0x80 and above whatever the signedness: 0xDB read as a
    // signed char is -37 and fails here, read as unsigned it is 219 and fails the next check.
    EXPECT_GE(glyph.bytes[0], 0x20) << "code " << code;
    EXPECT_LE(glyph.bytes[0], 0x7E) << "code " << code;
  }
}

// Compares addresses, so the function must return the table itself and not a copy. Comparing a few
// glyphs would prove less, as both tables give 'A' for 'A'.
TEST(GlyphsFor, TheLocalesCharacterSet) {
  EXPECT_EQ(&terminal::GlyphsFor(terminal::CharacterSet::Utf8), &terminal::Utf8Glyphs);
  EXPECT_EQ(&terminal::GlyphsFor(terminal::CharacterSet::Ascii), &terminal::AsciiGlyphs);
}

// The codeset names nl_langinfo gives.
struct CodesetCase {
  const char* name;
  const char* codeset;
  terminal::CharacterSet characters;
};

class Codesets : public ::testing::TestWithParam<CodesetCase> {};

TEST_P(Codesets, AreUtf8OrElseAscii) {
  EXPECT_EQ(terminal::CharacterSetNamed(GetParam().codeset), GetParam().characters);
}

// Neither the hyphen nor capitals are needed for UTF-8, but a match on the start of the name would
// be too loose, as the UTF-16 row shows. The other names here fall back to ASCII.
INSTANTIATE_TEST_SUITE_P(Names, Codesets,
                         ::testing::Values(CodesetCase{"Utf8", "UTF-8", terminal::CharacterSet::Utf8},
                                           CodesetCase{"Utf8InSmallLetters", "utf8", terminal::CharacterSet::Utf8},
                                           CodesetCase{"TheCLocale", "ANSI_X3.4-1968", terminal::CharacterSet::Ascii},
                                           CodesetCase{"Latin1", "ISO-8859-1", terminal::CharacterSet::Ascii},
                                           CodesetCase{"Koi8R", "KOI8-R", terminal::CharacterSet::Ascii},
                                           CodesetCase{"Utf16IsNoTerminalsSet", "UTF-16", terminal::CharacterSet::Ascii}),
                         CaseName<CodesetCase>);

}  // namespace
