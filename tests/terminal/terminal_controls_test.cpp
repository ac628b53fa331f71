// The PC's text attributes as a terminal's colours: bright foregrounds,
// bold on 8 colours, blink, nothing without colour; full blocks as blanks in
// their colour where the character set has no block.
#include <gtest/gtest.h>

#include "terminal/terminal_controls.h"
#include "tests/support/case_table.h"
#include "tests/terminal/terminal_descriptions.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using namespace terminal_test;

struct AttributeCase {
  const char* name;
  uint8_t attribute;
  const char* sixteenColours;
  const char* eightColours;
};

class Attributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, BecomeTheTerminalsColoursBrightOrBoldAndBlink) {
  EXPECT_EQ(terminal::TerminalControls(SixteenColourAnsi()).rendition(GetParam().attribute), GetParam().sixteenColours);
  EXPECT_EQ(terminal::TerminalControls(EightColourAnsi()).rendition(GetParam().attribute), GetParam().eightColours);
  EXPECT_EQ(terminal::TerminalControls(MonochromeAnsi()).rendition(GetParam().attribute), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Attributes,
    ::testing::Values(AttributeCase{"LightGreyOnBlack", 0x07, "\x1b[0m\x1b[37m\x1b[40m", "\x1b[0m\x1b[37m\x1b[40m"},
                      AttributeCase{"BrightRed", 0x0C, "\x1b[0m\x1b[91m\x1b[40m", "\x1b[0m\x1b[1m\x1b[31m\x1b[40m"},
                      AttributeCase{"BrightBlue", 0x09, "\x1b[0m\x1b[94m\x1b[40m", "\x1b[0m\x1b[1m\x1b[34m\x1b[40m"},
                      AttributeCase{"BrightGreen", 0x0A, "\x1b[0m\x1b[92m\x1b[40m", "\x1b[0m\x1b[1m\x1b[32m\x1b[40m"},
                      AttributeCase{"Yellow", 0x0E, "\x1b[0m\x1b[93m\x1b[40m", "\x1b[0m\x1b[1m\x1b[33m\x1b[40m"},
                      AttributeCase{"BrightWhite", 0x0F, "\x1b[0m\x1b[97m\x1b[40m", "\x1b[0m\x1b[1m\x1b[37m\x1b[40m"},
                      AttributeCase{"DarkGrey", 0x08, "\x1b[0m\x1b[90m\x1b[40m", "\x1b[0m\x1b[1m\x1b[30m\x1b[40m"},
                      AttributeCase{"YellowOnBlue", 0x1E, "\x1b[0m\x1b[93m\x1b[44m", "\x1b[0m\x1b[1m\x1b[33m\x1b[44m"},
                      AttributeCase{"CyanOnRed", 0x43, "\x1b[0m\x1b[36m\x1b[41m", "\x1b[0m\x1b[36m\x1b[41m"},
                      AttributeCase{"BlackOnBrown", 0x60, "\x1b[0m\x1b[30m\x1b[43m", "\x1b[0m\x1b[30m\x1b[43m"},
                      AttributeCase{"BlackOnLightGrey", 0x70, "\x1b[0m\x1b[30m\x1b[47m", "\x1b[0m\x1b[30m\x1b[47m"},
                      AttributeCase{"BlinkingBrightRed", 0x8C, "\x1b[0m\x1b[91m\x1b[40m\x1b[5m", "\x1b[0m\x1b[1m\x1b[31m\x1b[40m\x1b[5m"},
                      AttributeCase{"BlinkingMagentaOnLightGrey", 0xF5, "\x1b[0m\x1b[35m\x1b[47m\x1b[5m", "\x1b[0m\x1b[35m\x1b[47m\x1b[5m"}),
    CaseName<AttributeCase>);

struct BlockCase {
  const char* name;
  uint8_t attribute;
  const char* sixteenColours;
  const char* eightColours;
};

class Blocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Blocks, AreBlanksOnABackgroundOfTheirForegroundColour) {
  using terminal::CharacterSet;
  EXPECT_EQ(terminal::TerminalControls(SixteenColourAnsi(), CharacterSet::Ascii).blockRendition(GetParam().attribute),
            GetParam().sixteenColours);
  EXPECT_EQ(terminal::TerminalControls(EightColourAnsi(), CharacterSet::Ascii).blockRendition(GetParam().attribute),
            GetParam().eightColours);
  EXPECT_EQ(terminal::TerminalControls(MonochromeAnsi(), CharacterSet::Ascii).blockRendition(GetParam().attribute), "");
}

INSTANTIATE_TEST_SUITE_P(Table, Blocks,
                         ::testing::Values(BlockCase{"BrightRed", 0x0C, "\x1b[0m\x1b[101m", "\x1b[0m\x1b[41m"},
                                           BlockCase{"BrightBlue", 0x09, "\x1b[0m\x1b[104m", "\x1b[0m\x1b[44m"},
                                           BlockCase{"Yellow", 0x0E, "\x1b[0m\x1b[103m", "\x1b[0m\x1b[43m"},
                                           BlockCase{"BrightWhite", 0x0F, "\x1b[0m\x1b[107m", "\x1b[0m\x1b[47m"},
                                           BlockCase{"CyanOnBlue", 0x13, "\x1b[0m\x1b[46m", "\x1b[0m\x1b[46m"},
                                           BlockCase{"BlinkingBrown", 0x86, "\x1b[0m\x1b[43m", "\x1b[0m\x1b[43m"}),
                         CaseName<BlockCase>);

struct BlocksAsColourCase {
  const char* name;
  bool colours;
  terminal::CharacterSet characters;
  bool blocksAsColour;
};

class BlocksAsColour : public ::testing::TestWithParam<BlocksAsColourCase> {};

TEST_P(BlocksAsColour, WhereTheTerminalHasColoursAndNoUtf8) {
  terminal::TerminalControls controls(GetParam().colours ? SixteenColourAnsi() : MonochromeAnsi(), GetParam().characters);
  EXPECT_EQ(controls.characterSet(), GetParam().characters);
  EXPECT_EQ(controls.blocksAsColour(), GetParam().blocksAsColour);
}

INSTANTIATE_TEST_SUITE_P(Terminals, BlocksAsColour,
                         ::testing::Values(BlocksAsColourCase{"ColourUtf8", true, terminal::CharacterSet::Utf8, false},
                                           BlocksAsColourCase{"ColourAscii", true, terminal::CharacterSet::Ascii, true},
                                           BlocksAsColourCase{"MonochromeUtf8", false, terminal::CharacterSet::Utf8, false},
                                           BlocksAsColourCase{"MonochromeAscii", false, terminal::CharacterSet::Ascii, false}),
                         CaseName<BlocksAsColourCase>);

}  // namespace
