// Painting rectangles of page 0 straight into video memory, and the attribute byte.
#include <gtest/gtest.h>

#include <vector>

#include "sim/machines.h"
#include "tests/support/addresses.h"
#include "tests/support/case_table.h"
#include "tests/support/program_runner.h"
#include "tests/tinct/program_run.h"
#include "tinct/box_fill.h"

namespace {

using addresses::VideoEnd;
using addresses::VideoStart;
using case_table::CaseName;
using case_table::PrintTo;
using program_runner::RunFlow;
using sim::Event;

// Every byte of the video area [A0000h, C0000h) gets a value of its own
// before a fill, so that any byte a fill writes by mistake shows.
uint8_t Canary(uint32_t address) { return static_cast<uint8_t>((address * 7 + (address >> 8)) | 0x01) ^ 0x20; }

// Called before the fill, because the comparisons afterwards take Canary(address) as the untouched
// value. Several tests then demand an exact number of VideoWrite events without clearing the
// record, so they rely on physWriteByte leaving no such event behind.
void PaintCanaries(sim::Machine& machine) {
  for (uint32_t address = VideoStart; address < VideoEnd; ++address) machine.physWriteByte(address, Canary(address));
}

// The fill arguments a test's flow passes, held as the program holds them.
struct Box {
  // The order matters because the tests build boxes by position: top, left, bottom, right,
  // attribute, character. Rows and columns count from 1 and both ends are included, so {1, 1, 23,
  // 80, ...} is 23 × 80 = 1840 cells.
  int16_t top, left, bottom, right, attribute, character;
};

// FillBox takes addresses, not values, so the box has to live until the call returns. A temporary
// written in the call, as in Fill({1, 1, 1, 1, 0x0E, 'a'}), lives long enough.
void Fill(const Box& box) { FillBox(&box.top, &box.left, &box.bottom, &box.right, &box.attribute, &box.character); }

// Runs a program whose main flow fills `box`.
hosted::Outcome RunFill(sim::Machine& machine, const Box& box) {
  // The lambda holds `box` by reference, so the flow has to be over by the time RunFlow returns.
  // The tests depend on that as well, since they read memory and the record straight afterwards.
  return RunFlow(machine, [&] { Fill(box); });
}

// --- MakeAttribute ----------------------------------------------------------

struct AttributeCase {
  const char* name;
  int16_t foreground;
  int16_t background;
  int16_t attribute;
};

// The expected values follow one pattern: bits 0 to 3 of the foreground stay in place, bits 0 to 2
// of the background move to bits 4 to 6, and bit 4 of the foreground becomes bit 7, the blink bit.
// Foreground 30 on background 4 gives 0x0E + 0x40 + 0x80 = 0xCE.
class MakeAttributeOf : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(MakeAttributeOf, GivesTheDocumentedByte) {
  const AttributeCase& c = GetParam();
  // The comparison is between whole 16-bit values, not bytes. A result with bit 7 set must
  // therefore come back as 255, say, and not sign-extended to -1.
  EXPECT_EQ(MakeAttribute(&c.foreground, &c.background), c.attribute);
}

// The cases past the plain colours pin down which bits are dropped. Background 8 has none of its
// low three bits set and counts as 0, 15 counts as 7, and foreground 32 lies wholly above the five
// bits used and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeAttributeOf,
    ::testing::Values(AttributeCase{"BrightBlueOnBlack", 9, 0, 9}, AttributeCase{"BrightRedOnBlack", 12, 0, 12},
                      AttributeCase{"BrightGreenOnBlack", 10, 0, 10}, AttributeCase{"YellowOnBlack", 14, 0, 14},
                      AttributeCase{"BrightWhiteOnBlack", 15, 0, 15}, AttributeCase{"BlackOnBlack", 0, 0, 0},
                      AttributeCase{"BlinkingBlack", 16, 0, 128}, AttributeCase{"BrightBlueOnLightGrey", 9, 7, 121},
                      AttributeCase{"BlinkingBrightWhiteOnLightGrey", 31, 7, 255},
                      AttributeCase{"BackgroundEightCountsAsBlack", 9, 8, 9},
                      AttributeCase{"BackgroundFifteenCountsAsSeven", 1, 15, 0x71},
                      AttributeCase{"MinusOneOnMinusOne", -1, -1, 255},
                      AttributeCase{"ForegroundThirtyTwoIsBlack", 32, 0, 0},
                      AttributeCase{"HighBitsOfTheForegroundIgnored", 0x7F0C, 0, 12},
                      AttributeCase{"HighBitsOfTheBackgroundIgnored", 0, 0x7FF1, 0x10},
                      AttributeCase{"MostNegativeArguments", -32768, -32768, 0},
                      AttributeCase{"BlinkingYellowOnRed", 30, 4, 0xCE}),
    CaseName<AttributeCase>);

// --- The program's fill on each kind of adapter -----------------------------

struct FillCase {
  const char* name;
  // A plain function pointer is enough here: a lambda without captures converts to it, which is
  // how the EGA rows below bind their switch setting to a call that takes an argument.
  sim::MachineConfig (*machine)();
  // Stated for each adapter rather than derived, because the display type alone does not settle
  // it: a colour VGA at the monochrome port is expected at B0000h, and a monochrome one at the
  // colour port at B8000h.
  uint32_t page0;  // linear address of text page 0
};

class ProgramFillOn : public ::testing::TestWithParam<FillCase> {};

// Three checks work together: the painted bytes hold the new values, every other byte of the video
// area still holds its canary, and the write record shows the order and that nothing was written
// twice.
TEST_P(ProgramFillOn, PaintsExactlyTheFirst1840CellsOfPage0) {
  const FillCase& c = GetParam();
  sim::Machine machine(c.machine());
  PaintCanaries(machine);
  hosted::Outcome outcome = RunFill(machine, {1, 1, 23, 80, 12, 219});

  ASSERT_TRUE(outcome.ended);
  // 1840 cells of two bytes make 3680 bytes. The step of 2 lands on the character byte, and the
  // attribute is the byte after it.
  for (uint32_t offset = 0; offset < 3680; offset += 2) {
    // ASSERT stops the test at the first wrong byte; EXPECT in these loops could print thousands
    // of failures for a single fault.
    ASSERT_EQ(machine.physReadByte(c.page0 + offset), 219) << "character at offset " << offset;
    ASSERT_EQ(machine.physReadByte(c.page0 + offset + 1), 12) << "attribute at offset " << offset + 1;
  }
  for (uint32_t address = VideoStart; address < VideoEnd; ++address) {
    if (address >= c.page0 && address < c.page0 + 3680) continue;
    ASSERT_EQ(machine.physReadByte(address), Canary(address)) << "at " << std::hex << address;
  }
  // Each cell is written once, as a word: character first, then attribute.
  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  // The record holds one event per byte even when a cell is written as a word, hence 3680 events
  // for 1840 cells.
  ASSERT_EQ(writes.size(), 3680u);
  for (size_t i = 0; i < writes.size(); ++i) {
    // Write i has to go to byte i of the page. Together with the count this proves rising order,
    // no gap and no byte written twice, which the memory contents alone could not show.
    ASSERT_EQ(writes[i].address, c.page0 + i) << "write " << i;
  }
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST_P(ProgramFillOn, NeverReadsTheColourStatusPortNorMasksInterrupts) {
  const FillCase& c = GetParam();
  sim::Machine machine(c.machine());
  // No canaries are painted here, since this test looks only at the recorded events and the final
  // interrupt flag.
  RunFill(machine, {1, 1, 23, 80, 12, 219});

  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3DA), 0u);
  EXPECT_EQ(machine.record().count(Event::Kind::InterruptFlag), 0u);
  for (const Event& write : machine.record().only(Event::Kind::VideoWrite)) {
    // The flag is stored with each write, so this holds at the moment of writing, whereas the
    // check after the loop covers only the state at the end.
    ASSERT_TRUE(write.interruptsEnabled) << "at " << std::hex << write.address;
  }
  EXPECT_TRUE(machine.interruptsEnabled());
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// Every adapter but the colour graphics adapter behind its own BIOS.
INSTANTIATE_TEST_SUITE_P(
    AdaptersWithoutRetraceWait, ProgramFillOn,
    ::testing::Values(
        FillCase{"MonochromeDisplayAdapter", sim::machines::MonochromeDisplayAdapter, 0xB0000},
        FillCase{"HerculesCard", sim::machines::HerculesCard, 0xB0000},
        FillCase{"EgaMonochrome", [] { return sim::machines::EgaMonochrome(0x0B); }, 0xB0000},
        FillCase{"EgaColour", [] { return sim::machines::EgaColour(0x09); }, 0xB8000},
        FillCase{"EgaColourSwitches6", [] { return sim::machines::EgaColour(0x06); }, 0xB8000},
        FillCase{"EgaMonochromeSwitches6", [] { return sim::machines::EgaMonochrome(0x06); }, 0xB0000},
        FillCase{"VgaAnalogColour", sim::machines::VgaAnalogColour, 0xB8000},
        FillCase{"VgaAnalogColourAtMonochromePort", sim::machines::VgaAnalogColourAtMonochromePort, 0xB0000},
        FillCase{"VgaAnalogMonochrome", sim::machines::VgaAnalogMonochrome, 0xB0000},
        FillCase{"VgaAnalogMonochromeAtColourPort", sim::machines::VgaAnalogMonochromeAtColourPort, 0xB8000},
        FillCase{"McgaAnalogMonochrome", sim::machines::McgaAnalogMonochrome, 0xB8000},
        FillCase{"McgaAnalogColour", sim::machines::McgaAnalogColour, 0xB8000},
        FillCase{"ColourGraphicsAdapterWithDisplayCombination",
                 sim::machines::ColourGraphicsAdapterWithDisplayCombination, 0xB8000}),
    CaseName<FillCase>);

// --- Rectangles -------------------------------------------------------------

struct RectangleCase {
  const char* name;
  Box box;
  // These are offsets of the character bytes; the attribute byte of a cell lies at the offset plus
  // 1. With 80 columns an offset is (row - 1) × 160 + (column - 1) × 2, so row 5, column 7 gives
  // 640 + 12 = 652.
  std::vector<uint16_t> cells;  // offsets in page 0 of the cells written, in order
};

class RectangleOnAVga : public ::testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleOnAVga, WritesExactlyItsCellsInOrder) {
  const RectangleCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  PaintCanaries(machine);
  RunFill(machine, c.box);

  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  // Two events per cell, so cell i owns events 2i and 2i + 1. The count has to be asserted first,
  // as the loop indexes `writes` by the number of expected cells.
  ASSERT_EQ(writes.size(), 2 * c.cells.size());
  for (size_t i = 0; i < c.cells.size(); ++i) {
    EXPECT_EQ(writes[2 * i].address, 0xB8000u + c.cells[i]) << "cell " << i;
    EXPECT_EQ(writes[2 * i + 1].address, 0xB8000u + c.cells[i] + 1) << "cell " << i;
    // The casts cut the arguments to the byte that is expected in memory: in the case with high
    // bytes, character 0x0141 must appear as 0x41 and attribute 0x0170 as 0x70.
    EXPECT_EQ(machine.physReadByte(0xB8000 + c.cells[i]), static_cast<uint8_t>(c.box.character)) << "cell " << i;
    EXPECT_EQ(machine.physReadByte(0xB8000 + c.cells[i] + 1), static_cast<uint8_t>(c.box.attribute)) << "cell " << i;
  }
  // One flag for each byte of the video area, indexed from VideoStart. The cells need not be
  // contiguous, so a simple address range, as used for the full-width fills, could not describe
  // what to skip.
  std::vector<bool> written(VideoEnd - VideoStart, false);
  for (uint16_t cell : c.cells) written[0xB8000 + cell - VideoStart] = written[0xB8000 + cell + 1 - VideoStart] = true;
  for (uint32_t address = VideoStart; address < VideoEnd; ++address) {
    if (written[address - VideoStart]) continue;
    ASSERT_EQ(machine.physReadByte(address), Canary(address)) << "at " << std::hex << address;
  }
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// In the high-byte case the low bytes are top 2, left 3, bottom 2, right 4, so the cells start at
// 160 + 4 = 164 and 166. In the run-on case columns 81 and 82 of row 1 are offsets 160 and 162,
// the first two cells of row 2.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RectangleOnAVga,
    ::testing::Values(
        RectangleCase{"OneCellAtTheTopLeft", {1, 1, 1, 1, 0x1E, 'A'}, {0}},
        RectangleCase{"OneCellInTheMiddle", {5, 7, 5, 7, 0x4F, 'x'}, {652}},
        RectangleCase{"OneCellAtTheBottomRightOf25Rows", {25, 80, 25, 80, 0x07, 219}, {3998}},
        RectangleCase{"TwoRowsOfThreeCells", {3, 10, 4, 12, 0x2A, '#'}, {338, 340, 342, 498, 500, 502}},
        RectangleCase{"OneColumnOfThreeRows", {2, 80, 4, 80, 0x0C, 219}, {318, 478, 638}},
        // Not clipped: a row longer than the screen row runs on into the next line.
        RectangleCase{"RowPastTheRightEdgeRunsOn", {1, 79, 1, 82, 0x0A, 'z'}, {156, 158, 160, 162}},
        // Only the low byte of each argument counts.
        RectangleCase{"HighBytesOfTheArgumentsIgnored",
                      {0x0102, 0x0A03, 0x7F02, 0x0104, 0x0170, 0x0141},
                      {164, 166}}),
    CaseName<RectangleCase>);

// --- Attribute 255 -----------------------------------------------------------

TEST(FillWithAttribute255, ChangesOnlyTheCharacterBytes) {
  // Attribute 255 acts as a request to keep the attribute already on the screen, so the canaries
  // serve here as the old attributes that must survive.
  sim::Machine machine(sim::machines::VgaAnalogColour());
  PaintCanaries(machine);
  RunFill(machine, {1, 1, 23, 80, 255, 219});

  for (uint32_t offset = 0; offset < 3680; offset += 2) {
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset), 219) << "character at offset " << offset;
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset + 1), Canary(0xB8000 + offset + 1))
        << "attribute at " << offset + 1;
  }
  for (uint32_t address = VideoStart; address < VideoEnd; ++address) {
    // B8000h is even, so within the box the even addresses are the character bytes. The odd ones
    // are not skipped and must still hold their canaries.
    if (address >= 0xB8000 && address < 0xB8000 + 3680 && address % 2 == 0) continue;
    ASSERT_EQ(machine.physReadByte(address), Canary(address)) << "at " << std::hex << address;
  }
  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  // One event per cell instead of two: the attribute byte must not be written at all, not even
  // with its old value.
  ASSERT_EQ(writes.size(), 1840u);
  // Consecutive writes lie two bytes apart, because each one skips over an attribute.
  for (size_t i = 0; i < writes.size(); ++i) ASSERT_EQ(writes[i].address, 0xB8000 + 2 * i) << "write " << i;
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(FillWithAttribute255, MeansKeepEvenWhenItComesWithAHighByte) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  PaintCanaries(machine);
  // As a 16-bit value -1 is FFFFh, which differs from 255. It still means keep, so the test for
  // 255 has to look at the low byte alone.
  RunFill(machine, {1, 1, 1, 2, -1, 'k'});  // low byte FFh
  EXPECT_EQ(machine.physReadByte(0xB8000), 'k');
  EXPECT_EQ(machine.physReadByte(0xB8001), Canary(0xB8001));
  EXPECT_EQ(machine.physReadByte(0xB8002), 'k');
  EXPECT_EQ(machine.physReadByte(0xB8003), Canary(0xB8003));
  EXPECT_EQ(machine.record().count(Event::Kind::VideoWrite), 2u);
}

// The neighbour of the special value, to show that 255 alone is treated differently. A canary is
// always odd because its bit 0 is set, so reading back 254 proves that the attribute byte was
// written.
TEST(FillWithAttribute254, IsPaintedLikeAnyOther) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  PaintCanaries(machine);
  RunFill(machine, {1, 1, 1, 1, 254, 'k'});
  EXPECT_EQ(machine.physReadByte(0xB8000), 'k');
  EXPECT_EQ(machine.physReadByte(0xB8001), 254);
}

// --- Video modes and pages --------------------------------------------------

TEST(FillIn40Columns, PaintsScreenLines1To24AcrossTheirFullWidth) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  // The mode is set before the canaries are painted, so whatever a mode change does to video
  // memory cannot disturb them.
  machine.setVideoMode(1);
  PaintCanaries(machine);
  RunFill(machine, {1, 1, 23, 80, 10, 219});

  // The box is still 80 cells, or 160 bytes, wide, but rows start only 80 bytes apart. The last of
  // the 23 rows starts at 22 × 80 = 1760 and ends before 1920, which is 24 screen lines of 80
  // bytes.
  for (uint32_t offset = 0; offset < 1920; offset += 2) {
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset), 219) << "character at offset " << offset;
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset + 1), 10) << "attribute at offset " << offset + 1;
  }
  for (uint32_t address = VideoStart; address < VideoEnd; ++address) {
    if (address >= 0xB8000 && address < 0xB8000 + 1920) continue;
    ASSERT_EQ(machine.physReadByte(address), Canary(address)) << "at " << std::hex << address;
  }
  // Rows start 80 bytes apart: the second rectangle row begins at offset 80.
  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  // More writes than bytes painted: the right half of a rectangle row covers the next screen line,
  // and the following row writes that line again. So 3680 writes touch only 1920 different bytes.
  ASSERT_EQ(writes.size(), 3680u);
  // A rectangle row makes 160 events, so event 160 is the first of the second row. It goes back to
  // offset 80 although the first row already reached offset 159.
  EXPECT_EQ(writes[160].address, 0xB8000u + 80);
  EXPECT_EQ(writes[3679].address, 0xB8000u + 1919);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(FillWhileAnotherPageIsDisplayed, WritesPage0) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  // Only the displayed page changes. The fill must go on writing at B8000h instead of following
  // the page on show.
  machine.setDisplayedPage(1);
  PaintCanaries(machine);
  RunFill(machine, {1, 1, 23, 80, 14, 219});

  EXPECT_EQ(machine.physReadByte(0xB8000), 219);
  EXPECT_EQ(machine.physReadByte(0xB8001), 14);
  EXPECT_EQ(machine.physReadByte(0xB8000 + 3678), 219);
  EXPECT_EQ(machine.physReadByte(0xB8000 + 3679), 14);
  // Page 1 begins 4096 bytes in and stays.
  for (uint32_t address = 0xB8000 + 3680; address < VideoEnd; ++address) {
    ASSERT_EQ(machine.physReadByte(address), Canary(address)) << "at " << std::hex << address;
  }
  EXPECT_EQ(machine.record().count(Event::Kind::VideoWrite), 3680u);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

struct ModeChangeCase {
  const char* name;
  sim::MachineConfig (*machine)();
  // Set between the two fills, while the program is running, so the second fill meets a mode that
  // the first one did not see.
  uint8_t secondMode;
  uint32_t page0;        // as found by the first fill
  uint16_t secondStride;  // bytes from one row to the next in the second fill
  // Whether the second fill is to read port 3DAh. It is true only for the colour graphics adapter
  // cases.
  bool waitsForRetrace;
};

class ModeChangeBetweenFills : public ::testing::TestWithParam<ModeChangeCase> {};

// The segment and the need to wait are found once, by the first fill, while the row length must
// follow the current mode. So a VGA switched to monochrome mode 7 is still painted at B8000h.
TEST_P(ModeChangeBetweenFills, ChangesTheStrideButNotTheSegmentOrRetracePort) {
  const ModeChangeCase& c = GetParam();
  sim::Machine machine(c.machine());
  // Two fills with a change of video mode between them.
  hosted::Outcome outcome = RunFlow(machine, [&] {
    // This fill is here for the adapter detection it sets off; its cell at the top left is not
    // checked.
    Fill({1, 1, 1, 1, 0x0E, 'a'});
    machine.setVideoMode(c.secondMode);
    // Removes the events of the detection, the first fill and the mode change. Without it the
    // counts and the check for port 3BAh below would take in the first fill too.
    machine.record().clear();
    Fill({2, 3, 3, 3, 0x1B, 'b'});
  });
  ASSERT_TRUE(outcome.ended);

  // Rows 2 and 3, column 3: offsets stride + 4 and 2 × stride + 4.
  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  ASSERT_EQ(writes.size(), 4u);
  // The box is one column wide and two rows high, so its four events are two cells, and events 0
  // and 2 are their character bytes. With a stride of 80 they lie at offsets 84 and 164, with 160
  // at 164 and 324.
  EXPECT_EQ(writes[0].address, c.page0 + c.secondStride + 4);
  EXPECT_EQ(writes[2].address, c.page0 + 2 * c.secondStride + 4);
  EXPECT_EQ(machine.physReadByte(c.page0 + c.secondStride + 4), 'b');
  EXPECT_EQ(machine.physReadByte(c.page0 + c.secondStride + 5), 0x1B);
  EXPECT_EQ(machine.physReadByte(c.page0 + 2 * c.secondStride + 4), 'b');
  EXPECT_EQ(machine.physReadByte(c.page0 + 2 * c.secondStride + 5), 0x1B);
  // The number of reads depends on the timing of the status signal, so only their presence or
  // absence is compared.
  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3DA) > 0, c.waitsForRetrace);
  // No second detection: no port 3BAh, no information services.
  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3BA), 0u);
  for (const Event& event : machine.record().only(Event::Kind::Interrupt)) {
    if (event.vector == 0x10) {
      EXPECT_EQ(event.in.ah, 0x0F) << "only the video mode is asked for";
    }
  }
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ModeChangeBetweenFills,
    ::testing::Values(
        ModeChangeCase{"VgaFrom80To40Columns", sim::machines::VgaAnalogColour, 1, 0xB8000, 80, false},
        ModeChangeCase{"VgaFromColourToMonochromeMode", sim::machines::VgaAnalogColour, 7, 0xB8000, 160, false},
        ModeChangeCase{"CgaFrom80To40Columns", sim::machines::ColourGraphicsAdapter, 1, 0xB8000, 80, true},
        ModeChangeCase{"CgaFrom80To40ColumnsMode0", sim::machines::ColourGraphicsAdapter, 0, 0xB8000, 80, true},
        ModeChangeCase{"MonochromeAdapterTo40ColumnMode", sim::machines::MonochromeDisplayAdapter, 1, 0xB0000, 80,
                       false},
        ModeChangeCase{"VgaFrom40To80Columns", [] {
                         sim::MachineConfig config = sim::machines::VgaAnalogColour();
                         // The machine starts in 40 columns, so the first fill already runs with
                         // the short rows and the second has to pick up the longer ones.
                         config.video.mode = 1;
                         return config;
                       }, 3, 0xB8000, 160, false}),
    CaseName<ModeChangeCase>);

// --- The colour graphics adapter's retrace wait -------------------------------

// Checks that each video write comes right after a 0-to-1 change of bit 0 of
// port 3DAh, with interrupts masked from the wait for that change until the
// cell is written, and enabled again before the next cell's wait.
void ExpectEveryCellWrittenAtTheStartOfARetrace(const sim::Machine& machine, size_t cells, bool wordWrites) {
  // The walk is a small state machine over the whole record, where a cell runs from its first
  // status read to the enabling of interrupts. A failed ASSERT leaves only this function, and the
  // calling test goes on with its own checks.
  const std::vector<Event>& events = machine.record().events();
  std::vector<size_t> reads;  // indices of reads of 3DAh since the last cell
  bool masked = false;
  // Index of the event that masked interrupts. Reads are kept as indices too, so comparing the two
  // tells which reads came before the masking.
  size_t disabledAt = 0;
  size_t cellsSeen = 0;
  // Back at 0 between cells. It rises to 2 for a cell written with its attribute and to 1 when
  // attribute 255 leaves only the character to write.
  size_t bytesOfCell = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    switch (event.kind) {
      case Event::Kind::PortRead:
        ASSERT_EQ(event.port, 0x3DA) << "event " << i;
        ASSERT_EQ(bytesOfCell, 0u) << "a port read in the middle of a cell, event " << i;
        reads.push_back(i);
        break;
      case Event::Kind::InterruptFlag:
        if (!event.interruptsEnabled) {
          ASSERT_FALSE(masked) << "masked twice, event " << i;
          masked = true;
          disabledAt = i;
        } else {
          ASSERT_TRUE(masked) << "enabled without having been masked, event " << i;
          // Catches interrupts coming back between the two bytes of a cell, as well as a masked
          // stretch in which nothing was written.
          ASSERT_EQ(bytesOfCell, wordWrites ? 2u : 1u) << "enabled before the cell was written, event " << i;
          masked = false;
          bytesOfCell = 0;
          reads.clear();
          // A cell counts only once interrupts are enabled again, so one that was written but left
          // masked would be missing from the final total.
          ++cellsSeen;
        }
        break;
      case Event::Kind::VideoWrite: {
        ASSERT_FALSE(event.interruptsEnabled) << "write with interrupts enabled, event " << i;
        ASSERT_TRUE(masked);
        // The reads are judged once per cell, at its first byte; the second byte of a word follows
        // with no read between.
        if (bytesOfCell == 0) {
          ASSERT_GE(reads.size(), 2u) << "event " << i;
          // The last two reads: bit 0 at 0, then at 1.
          EXPECT_EQ(events[reads[reads.size() - 2]].value & 1, 0) << "cell " << cellsSeen;
          EXPECT_EQ(events[reads.back()].value & 1, 1) << "cell " << cellsSeen;
          // Unmasked, the wait for 0: ones, then the first 0. Masked, the
          // wait for 1: zeros, then the first 1.
          size_t unmasked = 0;
          while (unmasked < reads.size() && reads[unmasked] < disabledAt) ++unmasked;
          // At least one read must come before the masking and one after it. This also protects
          // the loop below, where `unmasked - 1` would wrap round to a huge value if `unmasked`
          // were 0.
          ASSERT_GE(unmasked, 1u) << "cell " << cellsSeen;
          ASSERT_LT(unmasked, reads.size()) << "cell " << cellsSeen;
          for (size_t r = 0; r < reads.size(); ++r) {
            // Example: reads 1, 1, 0, then the masking, then 0, 0, 1. Here `unmasked` is 3, so
            // reads 0 and 1 must be 1, reads 2 to 4 must be 0, and the last one, read 5, must be
            // 1.
            int expected = (r < unmasked - 1 || r == reads.size() - 1) ? 1 : 0;
            ASSERT_EQ(events[reads[r]].value & 1, expected) << "cell " << cellsSeen << ", read " << r;
          }
        }
        ++bytesOfCell;
        break;
      }
      // Other events, such as interrupt calls, may occur anywhere and do not affect the walk.
      default:
        break;
    }
  }
  EXPECT_FALSE(masked);
  EXPECT_EQ(cellsSeen, cells);
}

// Fills `box` on a CGA with the record cleared after detection, so that only
// the fill's events remain: a first fill of the box's top-left cell detects.
hosted::Outcome RunDetectThenFill(sim::Machine& machine, const Box& box) {
  return RunFlow(machine, [&] {
    // Uses the box's own attribute and character, and the second fill covers the same cell again,
    // so this extra fill leaves nothing in memory that could upset later checks.
    Fill({box.top, box.left, box.top, box.left, box.attribute, box.character});
    machine.record().clear();
    Fill(box);
  });
}

TEST(FillOnAColourGraphicsAdapter, WritesEachCellMaskedRightAfterBit0Of3DAhRose) {
  sim::Machine machine(sim::machines::ColourGraphicsAdapter());
  PaintCanaries(machine);
  hosted::Outcome outcome = RunDetectThenFill(machine, {1, 1, 23, 80, 9, 219});
  ASSERT_TRUE(outcome.ended);

  // The walk looks at port reads, the interrupt flag and video writes only.
  ExpectEveryCellWrittenAtTheStartOfARetrace(machine, 1840, true);
  for (uint32_t offset = 0; offset < 3680; offset += 2) {
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset), 219) << offset;
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset + 1), 9) << offset;
  }
  // The first byte after the box, which a fill running one cell too far would change.
  EXPECT_EQ(machine.physReadByte(0xB8000 + 3680), Canary(0xB8000 + 3680));
  EXPECT_TRUE(machine.interruptsEnabled());
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(FillOnAColourGraphicsAdapter, KeepsTheRetraceWaitWithAttribute255) {
  sim::Machine machine(sim::machines::ColourGraphicsAdapter());
  PaintCanaries(machine);
  RunDetectThenFill(machine, {3, 1, 4, 80, 255, 'c'});

  // Rows 3 and 4 are 2 × 80 = 160 cells. The last argument is false because attribute 255 leaves
  // one byte to write per cell. Row 3 starts at offset 2 × 160 = 320, where the bytes are checked
  // next.
  ExpectEveryCellWrittenAtTheStartOfARetrace(machine, 160, false);
  EXPECT_EQ(machine.physReadByte(0xB8000 + 320), 'c');
  EXPECT_EQ(machine.physReadByte(0xB8000 + 321), Canary(0xB8000 + 321));
}

TEST(FillOnAColourGraphicsAdapter, ReadsNoOtherPort) {
  sim::Machine machine(sim::machines::ColourGraphicsAdapter());
  // The record is not cleared, so the detection is covered by the port check as well.
  RunFill(machine, {1, 1, 23, 80, 9, 219});
  for (const Event& read : machine.record().only(Event::Kind::PortRead)) ASSERT_EQ(read.port, 0x3DA);
  // A lower bound only: each cell takes at least one read to see bit 0 at 0 and one to see it at
  // 1, and how many more depends on the signal.
  EXPECT_GE(tinct_tests::PortReads(machine, 0x3DA), 2u * 1840u);
}

// The bound on the waits: an adapter whose status bit never changes still
// gets painted, and only its first wait gives up.
struct StuckCase {
  const char* name;
  sim::StatusSignal signal;
  // An exact count, possible because a stuck bit leaves nothing to timing.
  size_t reads;        // of 3DAh in the fill
  bool firstMasked;    // the first cell is written after a masked wait
};

class FillOnAColourGraphicsAdapterWithItsStatusBit : public ::testing::TestWithParam<StuckCase> {};

TEST_P(FillOnAColourGraphicsAdapterWithItsStatusBit, EndsTheRetraceWaitAtTheFirstWaitThatGivesUp) {
  sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
  config.video.retraceSignal = GetParam().signal;
  sim::Machine machine(config);
  PaintCanaries(machine);
  // Three cells, so that the first meets the wait that gives up and the other two show what
  // happens afterwards.
  hosted::Outcome outcome = RunFill(machine, {1, 1, 1, 3, 0x0C, 219});

  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  for (uint32_t offset = 0; offset < 6; offset += 2) {
    EXPECT_EQ(machine.physReadByte(0xB8000 + offset), 219);
    EXPECT_EQ(machine.physReadByte(0xB8000 + offset + 1), 0x0C);
  }
  EXPECT_EQ(machine.physReadByte(0xB8006), Canary(0xB8006));
  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3DA), GetParam().reads);
  // The second and third cells are written directly, as without retrace.
  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  ASSERT_EQ(writes.size(), 6u);
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].address, 0xB8000 + i) << i;
    // Events 0 and 1 belong to the first cell. They are masked only if the wait that gave up was
    // the masked one; from event 2 on, interrupts must be enabled in both cases.
    EXPECT_EQ(writes[i].interruptsEnabled, i >= 2 || !GetParam().firstMasked) << i;
  }
  std::vector<Event> flags = machine.record().only(Event::Kind::InterruptFlag);
  // Either one pair, masking and enabling for the first cell, or nothing. The count is asserted
  // before flags[0] and flags[1] are used.
  ASSERT_EQ(flags.size(), GetParam().firstMasked ? 2u : 0u);
  if (GetParam().firstMasked) {
    EXPECT_FALSE(flags[0].interruptsEnabled);
    EXPECT_TRUE(flags[1].interruptsEnabled);
  }
  EXPECT_TRUE(machine.interruptsEnabled());
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// Stuck at 1, the unmasked wait for 0 gives up after 65535 reads and nothing is ever masked. Stuck
// at 0, that wait ends with its first read and the masked wait for 1 then gives up, which makes 1
// + 65535 = 65536.
INSTANTIATE_TEST_SUITE_P(Faults, FillOnAColourGraphicsAdapterWithItsStatusBit,
                         ::testing::Values(StuckCase{"StuckAt0", sim::StatusSignal::StuckLow, 65536, true},
                                           StuckCase{"StuckAt1", sim::StatusSignal::StuckHigh, 65535, false}),
                         CaseName<StuckCase>);

// Two fills in one run, the record cleared between them: once a wait has
// given up, the second fill reads no status at all and masks nothing.
hosted::Outcome RunTwoFills(sim::Machine& machine, const Box& first, const Box& second) {
  // Both fills belong to one flow, because the point is what the program remembers from one fill
  // to the next within a run.
  return RunFlow(machine, [&] {
    Fill(first);
    machine.record().clear();
    Fill(second);
  });
}

TEST(FillOnAColourGraphicsAdapterStuckAt0, WritesALaterBoxOfTheRunDirectly) {
  sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
  config.video.retraceSignal = sim::StatusSignal::StuckLow;
  sim::Machine machine(config);
  // The first box is a single cell and uses up the wait that gives up. The second covers rows 2
  // and 3, columns 1 and 2, which are offsets 160, 162, 320 and 322.
  RunTwoFills(machine, {1, 1, 1, 1, 0x0C, 219}, {2, 1, 3, 2, 0x1E, 'v'});

  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3DA), 0u);
  EXPECT_EQ(machine.record().count(Event::Kind::InterruptFlag), 0u);
  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  ASSERT_EQ(writes.size(), 8u);
  const uint32_t cells[] = {160, 162, 320, 322};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(writes[2 * i].address, 0xB8000 + cells[i]) << i;
    EXPECT_TRUE(writes[2 * i].interruptsEnabled) << i;
    EXPECT_EQ(machine.physReadByte(0xB8000 + cells[i]), 'v') << i;
    EXPECT_EQ(machine.physReadByte(0xB8000 + cells[i] + 1), 0x1E) << i;
  }
}

// The counterpart to the stuck adapter: a wait that ends normally must not switch off waiting for
// later fills. The second box has 2 × 2 = 4 cells.
TEST(FillOnAWorkingColourGraphicsAdapter, KeepsWaitingInALaterBox) {
  sim::Machine machine(sim::machines::ColourGraphicsAdapter());
  RunTwoFills(machine, {1, 1, 1, 1, 0x0C, 219}, {2, 1, 3, 2, 0x1E, 'v'});
  ExpectEveryCellWrittenAtTheStartOfARetrace(machine, 4, true);
}

TEST(FillOnAColourGraphicsAdapterStuckAt0, MasksInterruptsOnlyAfterTheFirstReadOfEachCell) {
  sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
  config.video.retraceSignal = sim::StatusSignal::StuckLow;
  sim::Machine machine(config);
  RunFill(machine, {1, 1, 1, 1, 0x0C, 219});
  // The wait for 0 ends at once; the wait for 1, masked, gives up.
  const std::vector<Event>& events = machine.record().events();
  // The size of the record stands for "not found", as no event can have that index.
  size_t firstRead = events.size(), mask = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    // Keeps the first read only, whereas the line below would keep the last masking. With a single
    // cell to fill there is just one.
    if (events[i].kind == Event::Kind::PortRead && firstRead == events.size()) firstRead = i;
    if (events[i].kind == Event::Kind::InterruptFlag && !events[i].interruptsEnabled) mask = i;
  }
  ASSERT_LT(firstRead, events.size());
  // With the bit at 0, a single read ends the first wait, and the masking must be the very next
  // event. Masking any earlier would keep interrupts off during the wait for 0 as well.
  EXPECT_EQ(mask, firstRead + 1);
}

}  // namespace
