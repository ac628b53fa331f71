// The text renderer on pages of text memory laid out by hand: the picture
// sizes of the adapters, the colours of the attributes, the monochrome
// attributes, and the ninth column of 9-dot cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pictures/text_image.h"
#include "tests/pictures/installed_fonts.h"
#include "tests/pictures/png_reader.h"
#include "tests/support/case_table.h"

namespace {

using screenshot_test::ColoursIn;

using case_table::CaseName;
using case_table::PrintTo;

using pictures::Adapter;

// Lights every dot of the cell, and the ninth column too because DBh lies in C0h-DFh, so one such
// cell shows the foreground colour alone.
constexpr uint8_t FullBlock = 0xDB;

// An 80 x 25 page of blanks in grey on black, as the BIOS clears it.
struct Page {
  // Room for 50 rows of 80 cells at two bytes each, 8000 bytes, so that the 43-line and 50-line
  // screens also read inside the vector.
  std::vector<uint8_t> cells = std::vector<uint8_t>(80 * 50 * 2);
  Page() {
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
  }
  // The columns argument is the row length in cells and has to match the width given to Draw: cell
  // (1, 0) lies at byte 160 on an 80-column screen but at byte 80 on a 40-column one. Nothing
  // checks the range, so row * columns + column must stay below 4000.
  void put(int row, int column, uint8_t character, uint8_t attribute, int columns = 80) {
    cells[2 * (row * columns + column)] = character;
    cells[2 * (row * columns + column) + 1] = attribute;
  }
};

// Fills a TextScreen from the arguments and renders it with the installed fonts. When the fonts
// are missing or the drawing fails, a default Image comes back, and the caller's checks run
// against that.
pictures::Image Draw(const Page& page, Adapter adapter, uint8_t mode, uint8_t columns = 80, uint8_t rows = 25,
                     bool analogMonochromeDisplay = false) {
  pictures::TextScreen screen;
  screen.adapter = adapter;
  screen.mode = mode;
  screen.columns = columns;
  screen.rows = rows;
  screen.analogMonochromeDisplay = analogMonochromeDisplay;
  // The screen borrows the page's bytes by pointer, so the page has to live until the drawing is
  // done. A temporary Page() passed as the argument does, as it lasts to the end of the calling
  // statement.
  screen.cells = page.cells.data();
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  if (!fonts) return pictures::Image{};
  base::Result<pictures::Image> image = pictures::DrawTextScreen(screen, *fonts);
  EXPECT_TRUE(image) << image.error();
  return image ? *image : pictures::Image{};
}


struct SizeCase {
  const char* name;
  Adapter adapter;
  uint8_t mode;
  uint8_t columns;
  uint8_t rows;
  int width;
  int height;
};

class PictureSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSizes, AreTheAdaptersScreens) {
  const SizeCase& c = GetParam();
  pictures::Image image = Draw(Page(), c.adapter, c.mode, c.columns, c.rows);
  EXPECT_EQ(image.width, c.width);
  EXPECT_EQ(image.height, c.height);
  // Three bytes for each pixel without padding at the row ends: 720 * 400 * 3 = 864000. The cast
  // makes the product unsigned like size().
  EXPECT_EQ(image.rgb.size(), static_cast<size_t>(c.width) * c.height * 3);
}

// Width is columns times dots and height is rows times scan lines. More than 25 lines use an 8-row
// font: 50 * 8 = 400 on the VGA, but 43 * 8 = 344 on the EGA, a little short of its usual 350.
// Forty columns double each dot, 40 * 8 * 2 = 640, and the CGA doubles each line, 25 * 8 * 2 =
// 400.
INSTANTIATE_TEST_SUITE_P(
    Adapters, PictureSizes,
    ::testing::Values(SizeCase{"VgaColour", Adapter::Vga, 3, 80, 25, 720, 400},
                      SizeCase{"VgaMonochrome", Adapter::Vga, 7, 80, 25, 720, 400},
                      SizeCase{"Vga50Lines", Adapter::Vga, 3, 80, 50, 720, 400},
                      SizeCase{"Mcga", Adapter::Mcga, 3, 80, 25, 640, 400},
                      SizeCase{"Cga", Adapter::Cga, 3, 80, 25, 640, 400},
                      SizeCase{"Cga40Columns", Adapter::Cga, 1, 40, 25, 640, 400},
                      SizeCase{"MonochromeDisplayAdapter", Adapter::Monochrome, 7, 80, 25, 720, 350},
                      SizeCase{"EgaColour", Adapter::Ega, 3, 80, 25, 640, 350},
                      SizeCase{"EgaMonochrome", Adapter::Ega, 7, 80, 25, 720, 350},
                      SizeCase{"Ega43Lines", Adapter::Ega, 3, 80, 43, 640, 344}),
    CaseName<SizeCase>);

TEST(GraphicsModes, AreRefused) {
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  ASSERT_NE(fonts, nullptr);
  Page page;
  // Graphics modes of the CGA and of the later adapters. The adapter, columns and rows keep their
  // default values, so the mode is what varies between the rounds.
  for (uint8_t mode : {0x04, 0x06, 0x12, 0x13}) {
    pictures::TextScreen screen;
    screen.mode = mode;
    screen.cells = page.cells.data();
    base::Result<pictures::Image> image = pictures::DrawTextScreen(screen, *fonts);
    // Without the cast to int a uint8_t would be printed as a character and not as a number.
    EXPECT_FALSE(image) << "mode " << int(mode);
    // The reason is checked too, so a refusal for something else, such as the screen's size, does
    // not count.
    EXPECT_NE(image.error().find("not a text mode"), std::string::npos);
  }
}

// One cell on a VGA in mode 3: a full block shows the foreground, a blank the background.
struct ColourCase {
  const char* name;
  uint8_t character;
  uint8_t attribute;
  uint32_t colour;
};

class ColourAttributes : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourAttributes, FillTheCellInOneColour) {
  Page page;
  // A cell away from the corner, so the test also covers where a cell lands: row 3, column 10 of 9
  // by 16 cells starts at x = 90, y = 48.
  page.put(3, 10, GetParam().character, GetParam().attribute);
  pictures::Image image = Draw(page, Adapter::Vga, 3);
  EXPECT_EQ(ColoursIn(image, 10 * 9, 3 * 16, 9, 16), std::vector<uint32_t>{GetParam().colour});
}

// The low four bits of an attribute choose the foreground and bits 4 to 6 the background. C7h
// therefore has background 4, dark red AA0000; if bit 7 counted as brightness it would be FF5555.
// Colour 6 has its green at half strength, AA5500, where a plain mix would give AAAA00.
INSTANTIATE_TEST_SUITE_P(
    Palette, ColourAttributes,
    ::testing::Values(ColourCase{"BrightRed", FullBlock, 0x0C, 0xFF5555},
                      ColourCase{"BrownNotDarkYellow", FullBlock, 0x06, 0xAA5500},
                      ColourCase{"Blue", FullBlock, 0x01, 0x0000AA},
                      ColourCase{"DarkGrey", FullBlock, 0x08, 0x555555},
                      ColourCase{"BrightGreen", FullBlock, 0x0A, 0x55FF55},
                      ColourCase{"White", FullBlock, 0x0F, 0xFFFFFF},
                      ColourCase{"BlankIsBlack", ' ', 0x07, 0x000000},
                      ColourCase{"RedBackground", ' ', 0x4F, 0xAA0000},
                      // Bit 7 blinks: it does not brighten the background.
                      ColourCase{"BlinkBitIsNoBrightBackground", ' ', 0xC7, 0xAA0000},
                      ColourCase{"BlinkingBlockInItsVisiblePhase", FullBlock, 0x8E, 0xFFFF55}),
    CaseName<ColourCase>);

TEST(AnalogMonochromeDisplay, ShowsColoursAsTheirSummedGrey) {
  // Bright red's levels 3Fh, 15h, 15h sum to 22h: 8Ah in 8 bits.
  Page page;
  page.put(0, 0, FullBlock, 0x0C);
  // The columns and rows repeat their defaults because the display flag comes after them.
  pictures::Image image = Draw(page, Adapter::Vga, 3, 80, 25, true);
  EXPECT_EQ(ColoursIn(image, 0, 0, 9, 16), std::vector<uint32_t>{0x8A8A8A});
}

// The colour of a cell's character, which the cursor over it takes.
struct ForegroundCase {
  const char* name;
  uint8_t mode;
  bool analogMonochromeDisplay;
  uint8_t attribute;
  uint32_t colour;
};

class Foregrounds : public ::testing::TestWithParam<ForegroundCase> {};

// Asks for the colour directly and draws nothing, so no cells are set: ForegroundOf gets the
// attribute itself.
TEST_P(Foregrounds, AreTheColoursTheCharactersAreDrawnIn) {
  const ForegroundCase& c = GetParam();
  pictures::TextScreen screen;
  // Mode 7 is paired with the monochrome adapter and the colour mode with the VGA, so the table
  // needs no adapter column.
  screen.adapter = c.mode == 7 ? Adapter::Monochrome : Adapter::Vga;
  screen.mode = c.mode;
  screen.analogMonochromeDisplay = c.analogMonochromeDisplay;
  EXPECT_EQ(pictures::ForegroundOf(screen, c.attribute), c.colour);
}

// The background bits must not leak into the result: 4Ch gives the bright red of its low digit Ch
// and not the red of the 4. In mode 7 the attribute 70h is reverse video, so its character is
// black.
INSTANTIATE_TEST_SUITE_P(
    Attributes, Foregrounds,
    ::testing::Values(ForegroundCase{"GreyOnBlack", 3, false, 0x07, 0xAAAAAA},
                      ForegroundCase{"BrightRedOnRed", 3, false, 0x4C, 0xFF5555},
                      ForegroundCase{"BrownOnBlue", 3, false, 0x16, 0xAA5500},
                      ForegroundCase{"BrightRedAsItsGrey", 3, true, 0x0C, 0x8A8A8A},
                      ForegroundCase{"MonochromeNormal", 7, false, 0x07, 0xAAAAAA},
                      ForegroundCase{"MonochromeIntense", 7, false, 0x0F, 0xFFFFFF},
                      ForegroundCase{"MonochromeReverse", 7, false, 0x70, 0x000000}),
    CaseName<ForegroundCase>);

// One cell on a monochrome display adapter: its colours, and the pixel rows
// of the fourteenth scan line, where the underline goes.
struct MonochromeCase {
  const char* name;
  uint8_t character;
  uint8_t attribute;
  // The colours found in the whole cell, in the order ColoursIn gives them. A blank with an
  // underline has two, black and the line's colour.
  std::vector<uint32_t> colours;
  uint32_t underlineRowColour;
};

class MonochromeAttributes : public ::testing::TestWithParam<MonochromeCase> {};

TEST_P(MonochromeAttributes, DrawAsTheMonochromeAdapter) {
  const MonochromeCase& c = GetParam();
  Page page;
  page.put(5, 20, c.character, c.attribute);
  pictures::Image image = Draw(page, Adapter::Monochrome, 7);
  int left = 20 * 9, top = 5 * 14;
  EXPECT_EQ(ColoursIn(image, left, top, 9, 14), c.colours);
  // The fourteenth row is top + 13, the last row of the cell. It is looked at by itself because
  // the list for the whole cell does not tell where a colour lies.
  EXPECT_EQ(ColoursIn(image, left, top + 13, 9, 1), std::vector<uint32_t>{c.underlineRowColour});
}

// Attributes 00h, 08h and 88h hide the character, so even a full block stays black. A low digit of
// 1 or 9 underlines, which is tested on blanks because in a full block the line would have the
// colour of the block.
INSTANTIATE_TEST_SUITE_P(
    Attributes, MonochromeAttributes,
    ::testing::Values(MonochromeCase{"Invisible00", FullBlock, 0x00, {0x000000}, 0x000000},
                      MonochromeCase{"Invisible08", FullBlock, 0x08, {0x000000}, 0x000000},
                      MonochromeCase{"Invisible88", FullBlock, 0x88, {0x000000}, 0x000000},
                      MonochromeCase{"Normal", FullBlock, 0x07, {0xAAAAAA}, 0xAAAAAA},
                      MonochromeCase{"Intense", FullBlock, 0x0F, {0xFFFFFF}, 0xFFFFFF},
                      MonochromeCase{"IntenseGreenIsIntense", FullBlock, 0x0A, {0xFFFFFF}, 0xFFFFFF},
                      MonochromeCase{"ReverseBlank", ' ', 0x70, {0xAAAAAA}, 0xAAAAAA},
                      MonochromeCase{"ReverseBlock", FullBlock, 0x70, {0x000000}, 0x000000},
                      MonochromeCase{"UnderlinedBlank", ' ', 0x01, {0x000000, 0xAAAAAA}, 0xAAAAAA},
                      MonochromeCase{"IntenseUnderlinedBlank", ' ', 0x09, {0x000000, 0xFFFFFF}, 0xFFFFFF},
                      MonochromeCase{"BlinkingInItsVisiblePhase", FullBlock, 0x87, {0xAAAAAA}, 0xAAAAAA}),
    CaseName<MonochromeCase>);

TEST(MonochromeAttributes, UnderlineIsOnlyTheFourteenthRow) {
  Page page;
  page.put(0, 0, ' ', 0x01);
  pictures::Image image = Draw(page, Adapter::Monochrome, 7);
  // The thirteen rows above the line must be black, so a line drawn one row too high fails here
  // and not just in the row check below.
  EXPECT_EQ(ColoursIn(image, 0, 0, 9, 13), std::vector<uint32_t>{0x000000});
  EXPECT_EQ(ColoursIn(image, 0, 13, 9, 1), std::vector<uint32_t>{0xAAAAAA});
}

// The ninth column of a 9-dot cell repeats the eighth for C0h-DFh only.
struct NinthColumnCase {
  const char* name;
  uint8_t character;
  bool repeated;
};

class NinthColumn : public ::testing::TestWithParam<NinthColumnCase> {};

TEST_P(NinthColumn, RepeatsTheEighthForLineDrawingOnly) {
  Page page;
  page.put(2, 7, GetParam().character, 0x0F);
  pictures::Image image = Draw(page, Adapter::Vga, 3);
  int left = 7 * 9, top = 2 * 16;
  // Guards against an empty test: if a glyph had a dark eighth column throughout, a repeated and a
  // blank ninth column would look the same.
  bool eighthLit = false;
  for (int y = top; y < top + 16; ++y) {
    uint32_t eighth = image.pixel(left + 7, y), ninth = image.pixel(left + 8, y);
    eighthLit = eighthLit || eighth == 0xFFFFFF;
    // For a character outside the range the ninth column must be black even where the eighth is
    // lit, as in the C3h rows of the VGA's 'V'.
    EXPECT_EQ(ninth, GetParam().repeated ? eighth : 0x000000u) << "row " << y - top;
  }
  EXPECT_TRUE(eighthLit);
}

// C0h and DFh are the two ends of the repeating range. B2h lies below it, and its dots stop at the
// eighth column although it is a shade meant to fill.
INSTANTIATE_TEST_SUITE_P(Characters, NinthColumn,
                         ::testing::Values(NinthColumnCase{"HorizontalLineC4", 0xC4, true},
                                           NinthColumnCase{"FullBlockDB", 0xDB, true},
                                           NinthColumnCase{"CornerC0", 0xC0, true},
                                           NinthColumnCase{"DarkShadeB2", 0xB2, false},
                                           NinthColumnCase{"LetterV", 'V', false},
                                           NinthColumnCase{"UpperHalfBlockDF", 0xDF, true}),
                         CaseName<NinthColumnCase>);

TEST(FortyColumns, DrawEachDotTwoPixelsWide) {
  // 'V' in the CGA's 8x8 font: first row C6h.
  Page page;
  page.put(0, 0, 'V', 0x0F, 40);
  pictures::Image image = Draw(page, Adapter::Cga, 1, 40);
  const uint32_t W = 0xFFFFFF, B = 0x000000;
  std::vector<uint32_t> row;
  for (int x = 0; x < 16; ++x) row.push_back(image.pixel(x, 0));
  // C6h is 11000110 in binary, and with each bit taking two pixels that makes four white, six
  // black, four white and two black. The extra parentheses keep the preprocessor from splitting
  // the list at its commas.
  EXPECT_EQ(row, (std::vector<uint32_t>{W, W, W, W, B, B, B, B, B, B, W, W, W, W, B, B}));
}

// A CGA's text is 200 lines high: each row of its 8x8 font is drawn twice,
// so that the picture has the screen's shape.
TEST(TwoHundredLines, DrawEachFontRowAsTwoRowsOfPixels) {
  // 'V' in the CGA's 8x8 font: rows C6h C6h C6h C6h C6h 6Ch 38h 00h.
  Page page;
  page.put(0, 0, 'V', 0x0F);
  pictures::Image image = Draw(page, Adapter::Cga, 3);
  const uint8_t font[] = {0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0x6C, 0x38, 0x00};
  for (int y = 0; y < 16; ++y) {
    std::string drawn, expected;
    for (int x = 0; x < 8; ++x) {
      drawn += image.pixel(x, y) == 0xFFFFFF ? '#' : '.';
      // Halving y maps two pixel rows to one font row: rows 0 and 1 read font[0], rows 14 and 15
      // read font[7].
      expected += font[y / 2] & (0x80 >> x) ? '#' : '.';
    }
    EXPECT_EQ(drawn, expected) << "pixel row " << y;
  }
  EXPECT_EQ(image.pixel(0, 16), 0x000000u) << "the second text row starts at pixel row 16";
}

}  // namespace
