// The screen mirror's escape sequences: what it sends a terminal to bring it
// up to date with a page of text memory.
#include <gtest/gtest.h>

#include <string>

#include "terminal/screen_mirror.h"
#include "terminal/terminal_controls.h"
#include "tests/support/case_table.h"
#include "tests/terminal/terminal_descriptions.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using namespace terminal_test;
using terminal::TerminalSize;
using terminal::TextPage;

// A page of 4 x 2 cells, blank in 07h.
struct SmallPage {
  uint8_t cells[2 * 4 * 2];
  SmallPage() {
    for (int i = 0; i < 8; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = 0x07;
    }
  }
  void set(int row, int column, uint8_t character, uint8_t attribute) {
    cells[(row * 4 + column) * 2] = character;
    cells[(row * 4 + column) * 2 + 1] = attribute;
  }
  TextPage page(int cursorRow = 0, int cursorColumn = 0) { return TextPage{cells, 2, 4, cursorRow, cursorColumn}; }
};

TEST(ScreenMirror, FirstUpdateClearsTheTerminalAndDrawsOnlyWhatIsNotBlank) {
  SmallPage page;
  page.set(0, 1, 0xDB, 0x0C);
  page.set(0, 2, 0xDB, 0x0C);
  terminal::TerminalControls controls(SixteenColourAnsi());
  terminal::ScreenMirror mirror(controls);
  EXPECT_EQ(mirror.update(page.page(1, 3), TerminalSize{25, 80}),
            Grey + Clear + "\x1b[?25l\x1b[1;2H" + BrightRed + "\u2588\u2588" + "\x1b[2;4H\x1b[?25h");
}

TEST(ScreenMirror, LaterUpdatesSendOnlyChangedCellsAndCursorMoves) {
  SmallPage page;
  terminal::TerminalControls controls(SixteenColourAnsi());
  terminal::ScreenMirror mirror(controls);
  mirror.update(page.page(), TerminalSize{25, 80});
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{25, 80}), "");
  page.set(1, 0, 'h', 0x1E);
  page.set(1, 1, 'i', 0x1E);
  page.set(1, 3, '!', 0x07);
  EXPECT_EQ(mirror.update(page.page(1, 2), TerminalSize{25, 80}),
            "\x1b[?25l\x1b[2;1H\x1b[0m\x1b[93m\x1b[44mhi\x1b[2;4H" + Grey + "!\x1b[2;3H\x1b[?25h");
  EXPECT_EQ(mirror.update(page.page(0, 0), TerminalSize{25, 80}), "\x1b[1;1H");
}

TEST(ScreenMirror, ASmallerTerminalGetsWhatFitsAndTheCursorStaysOnIt) {
  SmallPage page;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) page.set(row, column, 'a' + row * 4 + column, 0x0F);
  terminal::TerminalControls controls(SixteenColourAnsi());
  terminal::ScreenMirror mirror(controls);
  EXPECT_EQ(mirror.update(page.page(1, 3), TerminalSize{1, 3}),
            Grey + Clear + "\x1b[?25l\x1b[1;1H\x1b[0m\x1b[97m\x1b[40mabc\x1b[1;3H\x1b[?25h");
}

TEST(ScreenMirror, AResizedOrForgottenTerminalIsClearedAndDrawnAgain) {
  SmallPage page;
  page.set(0, 0, 'x', 0x0C);
  terminal::TerminalControls controls(SixteenColourAnsi());
  terminal::ScreenMirror mirror(controls);
  mirror.update(page.page(), TerminalSize{25, 80});
  const std::string redraw = Grey + Clear + "\x1b[?25l\x1b[1;1H" + BrightRed + "x\x1b[1;1H\x1b[?25h";
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{30, 100}), redraw);
  mirror.forget();
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{30, 100}), redraw);
}

TEST(ScreenMirror, WhereClearingLeavesTheTerminalsColoursTheBlanksAreDrawnToo) {
  SmallPage page;
  page.set(1, 2, 'x', 0x0C);
  terminal::TerminalControls controls(SixteenColourAnsiWithoutBackColourErase());
  terminal::ScreenMirror mirror(controls);
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{25, 80}),
            "\x1b[0m" + Clear + "\x1b[?25l\x1b[1;1H" + Grey + "    \x1b[2;1H  " + BrightRed + "x" + Grey +
                " \x1b[1;1H\x1b[?25h");
  // From then on only changes, as anywhere.
  page.set(0, 0, 'y', 0x07);
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{25, 80}), "\x1b[?25l\x1b[1;1H" + Grey + "y\x1b[1;1H\x1b[?25h");
}

TEST(ScreenMirror, ATerminalWithoutColourGetsTheCharactersAndNoColours) {
  SmallPage page;
  page.set(0, 0, 0xDB, 0x0C);
  page.set(0, 1, 'a', 0x70);
  terminal::TerminalControls controls(MonochromeAnsi());
  terminal::ScreenMirror mirror(controls);
  EXPECT_EQ(mirror.update(page.page(0, 2), TerminalSize{25, 80}),
            "\x1b[0m" + Clear + "\x1b[?25l\x1b[1;1H\u2588a  \x1b[2;1H    \x1b[1;3H\x1b[?25h");
}

// --- A terminal without UTF-8 --------------------------------------------------

TEST(ScreenMirror, OnAnAsciiTerminalInColourBlocksAreBlanksInTheirColourAndLettersLoseTheirAccents) {
  SmallPage page;
  page.set(0, 0, 0xDB, 0x0C);
  page.set(0, 1, 0xDB, 0x0C);
  page.set(0, 2, 0x82, 0x0C);  // é
  page.set(0, 3, 0xDB, 0x0C);
  page.set(1, 0, 0xC9, 0x1E);  // ╔ yellow on blue
  page.set(1, 1, 0xDB, 0x1E);
  terminal::TerminalControls controls(SixteenColourAnsi(), terminal::CharacterSet::Ascii);
  terminal::ScreenMirror mirror(controls);
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{25, 80}),
            Grey + Clear + "\x1b[?25l\x1b[1;1H\x1b[0m\x1b[101m  " + BrightRed + "e\x1b[0m\x1b[101m " +
                "\x1b[2;1H\x1b[0m\x1b[93m\x1b[44m+\x1b[0m\x1b[103m \x1b[1;1H\x1b[?25h");
}

TEST(ScreenMirror, OnAnAsciiTerminalWithoutColourBlocksAreHashes) {
  SmallPage page;
  page.set(0, 0, 0xDB, 0x0C);
  page.set(0, 1, 0xB3, 0x07);  // │
  page.set(0, 2, 0x9C, 0x07);  // £
  terminal::TerminalControls controls(MonochromeAnsi(), terminal::CharacterSet::Ascii);
  terminal::ScreenMirror mirror(controls);
  EXPECT_EQ(mirror.update(page.page(0, 3), TerminalSize{25, 80}),
            "\x1b[0m" + Clear + "\x1b[?25l\x1b[1;1H#|L \x1b[2;1H    \x1b[1;4H\x1b[?25h");
}

// --- Below the picture: where a command cut short leaves the cursor ----------

struct BelowCase {
  const char* name;
  int row, column;       // of a cell that is not blank, or -1 for none
  uint8_t character, attribute;
  int cursorRow, cursorColumn;
  TerminalSize size;
  bool backColourErase;
  const char* move;
};

class BelowThePicture : public ::testing::TestWithParam<BelowCase> {};

TEST_P(BelowThePicture, IsTheRowAfterItsLastCellOrTheCursorsRowWhenLower) {
  const BelowCase& c = GetParam();
  SmallPage page;
  if (c.row >= 0) page.set(c.row, c.column, c.character, c.attribute);
  terminal::TerminalControls controls(c.backColourErase ? SixteenColourAnsi() : SixteenColourAnsiWithoutBackColourErase());
  terminal::ScreenMirror mirror(controls);
  mirror.update(page.page(c.cursorRow, c.cursorColumn), c.size);
  EXPECT_EQ(mirror.moveBelowPicture(), c.move);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BelowThePicture,
    ::testing::Values(
        BelowCase{"BlankPageCursorHome", -1, 0, 0, 0, 0, 0, {25, 80}, true, "\x1b[1;1H"},
        BelowCase{"CharacterOnTheFirstRow", 0, 1, 'x', 0x07, 0, 0, {25, 80}, true, "\x1b[2;1H"},
        BelowCase{"CharacterOnTheLastRowOfThePage", 1, 3, 'x', 0x07, 0, 0, {25, 80}, true, "\x1b[3;1H"},
        BelowCase{"BlockOnTheFirstRowCursorLower", 0, 0, 0xDB, 0x0C, 1, 2, {25, 80}, true, "\x1b[2;1H"},
        BelowCase{"CursorBelowAllText", -1, 0, 0, 0, 1, 0, {25, 80}, true, "\x1b[2;1H"},
        // A space in another colour is painted, not blank.
        BelowCase{"SpaceInReverse", 1, 0, ' ', 0x70, 0, 0, {25, 80}, true, "\x1b[3;1H"},
        // What the terminal does not show does not count; below its last row
        // the terminal scrolls by a line.
        BelowCase{"OnATerminalOfOneRowOnlyTheFirstRowCounts", 1, 0, 'x', 0x07, 0, 0, {1, 80}, true, "\x1b[1;1H"},
        BelowCase{"PaintedToTheTerminalsLastRow", 1, 0, 'x', 0x07, 0, 0, {2, 80}, true, "\x1b[2;1H\r\n"},
        // Where clearing leaves the terminal's own colours, blanks are blanks all the same.
        BelowCase{"BlankPageWithoutBackColourErase", -1, 0, 0, 0, 0, 0, {25, 80}, false, "\x1b[1;1H"},
        BelowCase{"CharacterWithoutBackColourErase", 0, 3, 'x', 0x0C, 0, 0, {25, 80}, false, "\x1b[2;1H"}),
    CaseName<BelowCase>);

}  // namespace
