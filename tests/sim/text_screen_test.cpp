// One view of the text screen: the mode, rows, columns, page and cursor the
// BIOS data area gives, and the page's cells where the BIOS puts them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "sim/machine.h"
#include "sim/machines.h"
#include "sim/text_screen.h"

namespace {

using sim::Machine;

struct ViewCase {
  const char* name;
  sim::MachineConfig (*machine)();
  std::function<void(Machine&)> setUp;
  // What the view of the displayed page should be.
  uint8_t mode;
  uint16_t rows;
  uint8_t columns;
  uint8_t page;
  uint16_t segment;
  uint16_t offset;
  // A cell, by row and column, and where in memory (linear) its character and attribute are.
  int row;
  int column;
  uint32_t characterAt;
  uint32_t attributeAt;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class TheTextScreenView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(TheTextScreenView, ShowsThePageTheBiosDataAreaNamesWithItsCells) {
  const ViewCase& c = GetParam();
  Machine machine(c.machine());
  c.setUp(machine);
  machine.physWriteByte(c.characterAt, 'Q');
  machine.physWriteByte(c.attributeAt, 0x4E);
  sim::TextScreenView view = sim::ViewOfDisplayedPage(machine);
  EXPECT_EQ(view.mode, c.mode);
  EXPECT_EQ(view.rows, c.rows);
  EXPECT_EQ(view.columns, c.columns);
  EXPECT_EQ(view.page, c.page);
  EXPECT_EQ(view.segment, c.segment);
  EXPECT_EQ(view.offset, c.offset);
  ASSERT_EQ(view.cells.size(), 2u * c.rows * c.columns);
  EXPECT_EQ(view.character(c.row, c.column), 'Q');
  EXPECT_EQ(view.attribute(c.row, c.column), 0x4E);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TheTextScreenView,
    ::testing::Values(ViewCase{"AVgaOnPage0", sim::machines::VgaAnalogColour, [](Machine&) {}, 3, 25, 80, 0, 0xB800, 0,
                               24, 79, 0xB8F9E, 0xB8F9F},
                      ViewCase{"AVgaOnPage1", sim::machines::VgaAnalogColour, [](Machine& m) { m.setDisplayedPage(1); },
                               3, 25, 80, 1, 0xB800, 0x1000, 1, 2, 0xB90A4, 0xB90A5},
                      ViewCase{"AMonochromeAdapter", sim::machines::MonochromeDisplayAdapter, [](Machine&) {}, 7, 25,
                               80, 0, 0xB000, 0, 0, 1, 0xB0002, 0xB0003},
                      ViewCase{"ACgaIn40ColumnsOnPage3", sim::machines::ColourGraphicsAdapter,
                               [](Machine& m) {
                                 m.setVideoMode(1);
                                 m.setDisplayedPage(3);
                               },
                               1, 25, 40, 3, 0xB800, 0x1800, 2, 0, 0xB98A0, 0xB98A1},
                      ViewCase{"AVgaWith50Rows", sim::machines::VgaAnalogColour, [](Machine& m) { m.setTextRows(50); },
                               3, 50, 80, 0, 0xB800, 0, 49, 0, 0xB9EA0, 0xB9EA1},
                      // Page 60h of 1000h bytes: 60000h, cut to 16 bits, is page 0's offset.
                      ViewCase{"AVgaOnPage60h", sim::machines::VgaAnalogColour,
                               [](Machine& m) { m.physWriteByte(0x462, 0x60); }, 3, 25, 80, 0x60, 0xB800, 0, 0, 0,
                               0xB8000, 0xB8001},
                      // Page FFh of FFFFh bytes starts at FF01h; row 1, column 47 is at FFFFh, its attribute at 0000h.
                      ViewCase{"AVgaOnAFarPage", sim::machines::VgaAnalogColour,
                               [](Machine& m) {
                                 m.physWriteByte(0x462, 0xFF);
                                 m.physWriteWord(0x44C, 0xFFFF);
                               },
                               3, 25, 80, 0xFF, 0xB800, 0xFF01, 1, 47, 0xC7FFF, 0xB8000},
                      // An EGA BIOS keeps the rows less one: FFh there is 256 rows; the last cell at B800:9FFE.
                      ViewCase{"AnEgaWithTheMostRows", [] { return sim::machines::EgaColour(); },
                               [](Machine& m) { m.physWriteByte(0x484, 0xFF); }, 3, 256, 80, 0, 0xB800, 0, 255, 79,
                               0xC1FFE, 0xC1FFF}),
    [](const ::testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

TEST(ATextScreenView, HasTheCursorOfItsPage) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.physWriteWord(0x452, 0x0C21);  // page 1: row 12, column 33
  machine.setDisplayedPage(1);
  sim::TextScreenView view = sim::ViewOfDisplayedPage(machine);
  EXPECT_EQ(view.cursorRow, 12);
  EXPECT_EQ(view.cursorColumn, 33);
  sim::TextScreenView page0 = sim::ViewOfPage(machine, 0);
  EXPECT_EQ(page0.page, 0);
  EXPECT_EQ(page0.cursorRow, 0);
}

}  // namespace
