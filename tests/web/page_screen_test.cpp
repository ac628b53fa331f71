// What the page shows of a screen: the picture dosrun draws, drawn again only
// when the page changed; the page as Unicode text; the cursor's box where the
// adapter shows the BIOS cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "sim/machines.h"
#include "tests/pictures/installed_fonts.h"
#include "tests/support/case_table.h"
#include "web/page_screen.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

// INT 10h AH=02h: the cursor of page 0 to `row`, `column`.
void MoveCursor(sim::Machine& machine, uint8_t row, uint8_t column) {
  Registers r;
  r.ah = 0x02;
  r.dh = row;
  r.dl = column;
  machine.interrupt(0x10, r);
}

TEST(ThePageScreen, IsDrawnOpaqueInTheAdaptersSizeAndAgainOnlyAfterAChange) {
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  ASSERT_TRUE(fonts);
  sim::Machine machine(sim::machines::VgaAnalogColour());
  web::PageScreen screen(*fonts);
  ASSERT_TRUE(screen.update(machine));
  EXPECT_EQ(screen.width(), 720);
  EXPECT_EQ(screen.height(), 400);
  EXPECT_FALSE(screen.update(machine));
  machine.physWriteWord(0xB8000, 0x4CDB);  // a bright red block on red, top left
  ASSERT_TRUE(screen.update(machine));
  const std::vector<uint8_t>& rgba = screen.rgba();
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{0xFF, 0x55, 0x55, 0xFF}));
}

TEST(ThePageScreen, GivesThePageAsUnicodeText) {
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  ASSERT_TRUE(fonts);
  sim::Machine machine(sim::machines::ColourGraphicsAdapter());
  web::PageScreen screen(*fonts);
  machine.physWriteWord(0xB8000, 0x07DB);  // full block
  machine.physWriteWord(0xB8002, 0x0782);  // e acute
  machine.physWriteWord(0xB8004, 0x0700);  // code 00h shows blank
  machine.physWriteWord(0xB8006, 0x0741);
  ASSERT_TRUE(screen.update(machine));
  std::string text = screen.text();
  EXPECT_EQ(text.substr(0, text.find('\n')), "█é A" + std::string(76, ' '));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

// The cursor at row 24, column 2 (counted from 0) with the machine's own shape.
struct CursorCase {
  const char* name;
  sim::MachineConfig (*machine)();
  web::CursorBox box;
};

class CursorBoxes : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorBoxes, AreWhereTheAdapterShowsTheCursor) {
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  ASSERT_TRUE(fonts);
  sim::Machine machine(GetParam().machine());
  web::PageScreen screen(*fonts);
  MoveCursor(machine, 24, 2);
  screen.update(machine);
  const web::CursorBox& box = screen.cursor(), &expected = GetParam().box;
  EXPECT_TRUE(box.visible);
  EXPECT_EQ(box.x, expected.x);
  EXPECT_EQ(box.y, expected.y);
  EXPECT_EQ(box.width, expected.width);
  EXPECT_EQ(box.height, expected.height);
  EXPECT_EQ(box.colour, expected.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, CursorBoxes,
    ::testing::Values(
        // Shape 0607h moved to lines 13 and 14 of the 16-line cell.
        CursorCase{"Vga", sim::machines::VgaAnalogColour, {true, 18, 24 * 16 + 13, 9, 2, 0xAAAAAA}},
        // Lines 6 and 7 of 8, each drawn as two rows of pixels.
        CursorCase{"Cga", sim::machines::ColourGraphicsAdapter, {true, 16, (24 * 8 + 6) * 2, 8, 4, 0xAAAAAA}},
        // Shape 0B0Ch: lines 11 and 12 of 14.
        CursorCase{"Hercules", sim::machines::HerculesCard, {true, 18, 24 * 14 + 11, 9, 2, 0xAAAAAA}}),
    CaseName<CursorCase>);

TEST(TheCursorBox, IsHiddenWhenTheShapeSaysSo) {
  const pictures::Cp437Fonts* fonts = screenshot_test::InstalledFonts();
  ASSERT_TRUE(fonts);
  sim::Machine machine(sim::machines::VgaAnalogColour());
  web::PageScreen screen(*fonts);
  machine.physWriteWord(0x460, 0x2607);  // the shape in the BIOS data area; bit 5 of its start line hides it
  screen.update(machine);
  EXPECT_FALSE(screen.cursor().visible);
}

}  // namespace
