// The console and process services on simulated PCs: one line to standard
// output, clearing the screen, the cursor, the bell, polling the keyboard,
// single-byte stores, and the start and end of a program. Every result is
// read back from the machine's memory and its record of service calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/process.h"
#include "runtime/text.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "tests/support/addresses.h"
#include "tests/support/case_table.h"
#include "tests/support/program_runner.h"

using namespace std::string_literals;
using program_runner::AllCalls;
using program_runner::Calls;
using program_runner::HeldString;
using program_runner::OutputWrites;
using program_runner::RunFlow;

namespace {

using case_table::CaseName;
using case_table::PrintTo;


constexpr uint8_t Video = 0x10;
constexpr uint8_t Dos = 0x21;

constexpr uint16_t Blank = 0x0720;       // a space in light grey on black
// Differs from Blank in both bytes, so a clear that changed just the characters or just the
// attributes would not count as blank.
constexpr uint16_t Scribble = 0x1E58;    // 'X' in yellow on blue: what a test leaves on the screen

// Takes a linear address, and each cell is one word: the character in the low byte, the attribute
// in the high byte.
void FillCells(sim::Machine& machine, uint32_t start, size_t cells, uint16_t cell) {
  for (size_t i = 0; i < cells; ++i) machine.physWriteWord(start + 2 * i, cell);
}

// How many of `cells` cells from `start` hold `cell`.
size_t CellsHolding(const sim::Machine& machine, uint32_t start, size_t cells, uint16_t cell) {
  size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise. Callers compare the total with the number
  // of cells, which checks a whole area in one expectation.
  for (size_t i = 0; i < cells; ++i) n += machine.physReadWord(start + 2 * i) == cell;
  return n;
}

// The BIOS keeps a two-byte cursor for each page, column first and row second. For page 2 the
// column is at offset 4 from page 0's entry and the row at offset 5. Writing the bytes directly
// places the cursor without a service call in the record.
void PutCursor(sim::Machine& machine, uint8_t page, uint8_t row, uint8_t column) {
  machine.physWriteByte(addresses::CursorOfPage0 + 2 * page, column);
  machine.physWriteByte(addresses::CursorOfPage0 + 2 * page + 1, row);
}

uint8_t CursorRow(const sim::Machine& machine, uint8_t page) {
  return machine.physReadByte(addresses::CursorOfPage0 + 2 * page + 1);
}
uint8_t CursorColumn(const sim::Machine& machine, uint8_t page) {
  return machine.physReadByte(addresses::CursorOfPage0 + 2 * page);
}

// PrintLine of the empty string: a variable that was never given a value.
void PrintEmptyLine() {
  // Value-initialised, so the descriptor holds zeros and points at no text.
  const String empty{};
  PrintLine(&empty);
}

// The common last check: the flow reached its end, the exit code is zero, and the machine counted
// no service call it did not expect. It is called after the flow has run, with the outcome RunFlow
// returned.
void ExpectCleanEnd(const sim::Machine& machine, const hosted::Outcome& outcome) {
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// --- PrintLine ----------------------------------------------------------------

TEST(PrintLine, WritesTheTextAndThenTheLineEndInTwoWritesToHandleOne) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  // The HeldString is a temporary that lives to the end of the full expression, so the pointer
  // from get() is valid for the whole of PrintLine.
  hosted::Outcome outcome = RunFlow(machine, [] { PrintLine(HeldString("HELLO").get()); });

  EXPECT_EQ(OutputWrites(machine), (std::vector<std::string>{"HELLO", "\r\n"}));
  // Service 40h of DOS writes to a handle, with the handle in BX and the number of bytes in CX.
  // Handle 1 is standard output.
  std::vector<sim::Event> writes = Calls(machine, Dos, 0x40);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].in.bx, 1);
  EXPECT_EQ(writes[0].in.cx, 5);
  EXPECT_EQ(writes[1].in.bx, 1);
  EXPECT_EQ(writes[1].in.cx, 2);
  EXPECT_EQ(machine.standardOutput().bytes(), "HELLO\r\n");
  ExpectCleanEnd(machine, outcome);
}

TEST(PrintLine, OfTheEmptyTextStillMakesTheTextWriteAndGivesABlankLine) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  hosted::Outcome outcome = RunFlow(machine, [] { PrintEmptyLine(); });

  std::vector<sim::Event> writes = Calls(machine, Dos, 0x40);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].in.bx, 1);
  // The text write is made with a count of zero, so the number of calls does not depend on the
  // text.
  EXPECT_EQ(writes[0].in.cx, 0);
  EXPECT_EQ(writes[1].in.cx, 2);
  EXPECT_EQ(machine.standardOutput().bytes(), "\r\n");
  ExpectCleanEnd(machine, outcome);
}

TEST(PrintLine, PassesEveryByteUntranslated) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  // The s suffix makes a std::string of the full length. A plain literal would end at the zero
  // byte, leaving just "A", and the test would pass over the bytes it is about.
  hosted::Outcome outcome = RunFlow(machine, [] { PrintLine(HeldString("A\0\xFF\n\t\x1A"s).get()); });
  EXPECT_EQ(machine.standardOutput().bytes(), "A\0\xFF\n\t\x1A\r\n"s);
  ExpectCleanEnd(machine, outcome);
}

TEST(PrintLine, LinesFollowEachOtherInOrder) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  hosted::Outcome outcome = RunFlow(machine, [] {
    PrintLine(HeldString("A").get());
    PrintEmptyLine();
    PrintLine(HeldString("B").get());
  });
  // The empty line leaves an entry of its own, "", before its line end: OutputWrites lists calls,
  // while bytes() below shows the joined stream.
  EXPECT_EQ(OutputWrites(machine), (std::vector<std::string>{"A", "\r\n", "", "\r\n", "B", "\r\n"}));
  EXPECT_EQ(machine.standardOutput().bytes(), "A\r\n\r\nB\r\n");
  ExpectCleanEnd(machine, outcome);
}

TEST(PrintLine, OnTheConsoleTheLineAppearsAtTheCursorAndTheCursorGoesToTheNextLine) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  PutCursor(machine, 0, 3, 0);
  hosted::Outcome outcome = RunFlow(machine, [] { PrintLine(HeldString("HI").get()); });
  // Row 3 starts 3 * 80 = 240 cells into the page, which is 480 bytes. Only the character bytes at
  // the even addresses are compared.
  EXPECT_EQ(machine.physReadByte(addresses::ColourPage0 + 2 * (3 * 80 + 0)), 'H');
  EXPECT_EQ(machine.physReadByte(addresses::ColourPage0 + 2 * (3 * 80 + 1)), 'I');
  // The carriage return takes the cursor back to column 0 and the line feed takes it down from row
  // 3 to row 4.
  EXPECT_EQ(CursorRow(machine, 0), 4);
  EXPECT_EQ(CursorColumn(machine, 0), 0);
  ExpectCleanEnd(machine, outcome);
}

TEST(PrintLine, RedirectedTheFileHoldsEachTextAndCrLfAndTheScreenStaysAsItWas) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  // The 80 * 25 = 2000 visible cells are filled, so text that reached the screen in spite of the
  // redirection would change the count below.
  FillCells(machine, addresses::ColourPage0, 2000, Scribble);
  PutCursor(machine, 0, 2, 5);
  hosted::Outcome outcome = RunFlow(machine, [] {
    PrintLine(HeldString("COM1 added").get());
    PrintEmptyLine();
  });
  EXPECT_EQ(machine.standardOutput().bytes(), "COM1 added\r\n\r\n");
  EXPECT_EQ(CellsHolding(machine, addresses::ColourPage0, 2000, Scribble), 2000u);
  EXPECT_EQ(CursorRow(machine, 0), 2);
  EXPECT_EQ(CursorColumn(machine, 0), 5);
  ExpectCleanEnd(machine, outcome);
}

TEST(PrintLine, AClosedHandleLosesTheLineButTheLineEndWriteIsStillMade) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().closeHandle();
  // Set after the last PrintLine in the flow, so it shows that both calls returned and that a
  // failed write did not end the program.
  bool wentOn = false;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    PrintLine(HeldString("HELLO").get());
    PrintLine(HeldString("AGAIN").get());
    wentOn = true;
  });
  std::vector<sim::Event> writes = Calls(machine, Dos, 0x40);
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0].in.cx, 5);
  EXPECT_EQ(writes[1].in.cx, 2);
  EXPECT_EQ(writes[2].in.cx, 5);
  EXPECT_EQ(writes[3].in.cx, 2);
  // DOS reports a failed call through the carry flag. This proves that the writes really failed,
  // without which the rest of the test would show nothing.
  for (const sim::Event& write : writes) EXPECT_TRUE(write.out.carry());
  // The record holds what was asked for, and bytes() what arrived: four attempts and no output.
  EXPECT_EQ(OutputWrites(machine), (std::vector<std::string>{"HELLO", "\r\n", "AGAIN", "\r\n"}));
  EXPECT_EQ(machine.standardOutput().bytes(), "");
  EXPECT_TRUE(wentOn);
  ExpectCleanEnd(machine, outcome);
}

struct FullDiskCase {
  const char* name;
  // Bytes the redirected output accepts in all. The two lines need 5 + 2 + 2 + 2 = 11.
  size_t room;
  std::string accepted;
};

class PrintLineOnAFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(PrintLineOnAFullDisk, KeepsWhatFitsDropsTheRestAndGoesOn) {
  const FullDiskCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  machine.standardOutput().limitTo(c.room);
  bool wentOn = false;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    PrintLine(HeldString("HELLO").get());
    PrintLine(HeldString("AB").get());
    wentOn = true;
  });
  EXPECT_EQ(machine.standardOutput().bytes(), c.accepted);
  // Every write is made once: nothing is retried and nothing is skipped.
  EXPECT_EQ(OutputWrites(machine), (std::vector<std::string>{"HELLO", "\r\n", "AB", "\r\n"}));
  EXPECT_TRUE(wentOn);
  ExpectCleanEnd(machine, outcome);
}

// The limits stop the output at different points of the four writes. With room for 6, HELLO takes
// 5 and one byte is left for the carriage return, so the line feed is lost. With 8, the first line
// takes 7 and the second gets its 'A' in. At 11 everything fits exactly.
const FullDiskCase kFullDisks[] = {
    {"NoRoomAtAll", 0, ""},
    {"RoomForPartOfTheText", 3, "HEL"},
    {"RoomForTheTextButNotItsLineEnd", 5, "HELLO"},
    {"RoomForHalfTheLineEnd", 6, "HELLO\r"},
    {"RoomForTheFirstLineAndPartOfTheSecond", 8, "HELLO\r\nA"},
    {"RoomForBothLines", 11, "HELLO\r\nAB\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Rooms, PrintLineOnAFullDisk, testing::ValuesIn(kFullDisks), CaseName<FullDiskCase>);

// --- ClearScreen --------------------------------------------------------------

struct ClearCase {
  const char* name;
  // A plain function pointer without parameters. EgaColour is wrapped in a lambda without
  // captures, which converts to this type.
  sim::MachineConfig (*machine)();
  // Brings the machine into the case's state before the screen is filled. Null means the machine
  // is used as it starts.
  std::function<void(sim::Machine&)> prepare;
  uint32_t page;        // linear address of the displayed page
  // At least as large as the visible screen: 2048 cells for 80 by 25, which shows 2000. The
  // difference is used to prove that the clear stops at the screen's edge.
  size_t pageCells;     // cells of that page in memory
  uint8_t lastRow;      // DH of the blanking call
  uint8_t lastColumn;   // DL of the blanking call
  // Whether the flow asks the BIOS for the EGA information, which adds a fourth video call to the
  // other three.
  bool asksForEgaInformation;
};

class ClearScreenTable : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearScreenTable, BlanksTheWholeScreenInLightGreyAndHomesTheCursor) {
  const ClearCase& c = GetParam();
  sim::Machine machine(c.machine());
  // Preparing comes before the fill, so a change of mode or row count cannot wipe the cells the
  // test has written.
  if (c.prepare) c.prepare(machine);
  FillCells(machine, c.page, c.pageCells, Scribble);
  PutCursor(machine, 0, 10, 20);
  // Forgets whatever setting up the machine recorded, so the calls below come from the flow alone.
  machine.record().clear();

  hosted::Outcome outcome = RunFlow(machine, [] { ClearScreen(); });

  std::vector<sim::Event> video;
  for (const sim::Event& call : AllCalls(machine)) {
    if (call.vector == Video) video.push_back(call);
  }
  ASSERT_EQ(video.size(), c.asksForEgaInformation ? 4u : 3u);
  // A running index, because the EGA question is optional and moves the calls after it by one
  // place.
  size_t next = 0;
  EXPECT_EQ(video[next++].in.ah, 0x0F);
  if (c.asksForEgaInformation) {
    EXPECT_EQ(video[next].in.ah, 0x12);
    // Service 12h has several functions; BL = 10h picks the one that returns EGA information.
    EXPECT_EQ(video[next].in.bl, 0x10);
    ++next;
  }
  const sim::Event& blank = video[next++];
  EXPECT_EQ(blank.in.ah, 0x06);
  // A scroll count of zero in AL makes service 06h blank the whole window. The window runs from
  // CH, CL to DH, DL, both corners included, and BH gives the attribute of the blanks.
  EXPECT_EQ(blank.in.al, 0x00);
  EXPECT_EQ(blank.in.bh, 0x07);
  EXPECT_EQ(blank.in.ch, 0);
  EXPECT_EQ(blank.in.cl, 0);
  EXPECT_EQ(blank.in.dh, c.lastRow);
  EXPECT_EQ(blank.in.dl, c.lastColumn);
  const sim::Event& home = video[next++];
  EXPECT_EQ(home.in.ah, 0x02);
  // The cursor is homed on page 0, whichever page is displayed.
  EXPECT_EQ(home.in.bh, 0);
  EXPECT_EQ(home.in.dh, 0);
  EXPECT_EQ(home.in.dl, 0);

  // The corners are inclusive, so the size is one more: last row 24 and last column 79 give 25 *
  // 80 = 2000 cells.
  size_t rows = c.lastRow + 1u;
  size_t columns = c.lastColumn + 1u;
  EXPECT_EQ(CellsHolding(machine, c.page, rows * columns, Blank), rows * columns);
  // What lies in the page's memory beyond the screen is not the screen's.
  EXPECT_EQ(CellsHolding(machine, c.page + 2 * rows * columns, c.pageCells - rows * columns, Scribble),
            c.pageCells - rows * columns);
  EXPECT_EQ(CursorRow(machine, 0), 0);
  EXPECT_EQ(CursorColumn(machine, 0), 0);
  EXPECT_EQ(machine.record().count(sim::Event::Kind::StandardOutput), 0u);
  ExpectCleanEnd(machine, outcome);
}

// The blanking follows what the program worked out, not what the machine shows. On the VGA with a
// monochrome display, 50 lines are set but the last row is still 24, so 2000 cells are blanked and
// the other 2096 of the 4096 stay. On the CGA and the MCGA the row byte is set to a misleading
// value to prove that it is not used.
const ClearCase kClears[] = {
    {"VgaInEightyByTwentyFive", sim::machines::VgaAnalogColour, nullptr, 0xB8000, 2048, 24, 79, true},
    {"VgaInFiftyLines", sim::machines::VgaAnalogColour, [](sim::Machine& m) { m.setTextRows(50); }, 0xB8000, 4096, 49,
     79, true},
    {"VgaInFortyColumns", sim::machines::VgaAnalogColour, [](sim::Machine& m) { m.setVideoMode(1); }, 0xB8000, 1024, 24,
     39, true},
    {"EgaInFortyThreeLines", [] { return sim::machines::EgaColour(); }, [](sim::Machine& m) { m.setTextRows(43); },
     0xB8000, 4096, 42, 79, true},
    // A BIOS without the EGA information service leaves BL at 10h: 25 rows,
    // whatever the byte at 0040:0084 holds.
    {"CgaIgnoresTheRowByte", sim::machines::ColourGraphicsAdapter,
     [](sim::Machine& m) { m.physWriteByte(addresses::RowsLessOne, 49); }, 0xB8000, 2048, 24, 79, true},
    {"CgaInFortyColumns", sim::machines::ColourGraphicsAdapter, [](sim::Machine& m) { m.setVideoMode(1); }, 0xB8000,
     1024, 24, 39, true},
    {"McgaHasNoEgaInformation", sim::machines::McgaAnalogColour,
     [](sim::Machine& m) { m.physWriteByte(addresses::RowsLessOne, 29); }, 0xB8000, 2048, 24, 79, true},
    // The monochrome controller means 25 rows without asking the BIOS.
    {"MonochromeAdapter", sim::machines::MonochromeDisplayAdapter,
     [](sim::Machine& m) { m.physWriteByte(addresses::RowsLessOne, 49); }, 0xB0000, 2048, 24, 79, false},
    {"VgaMonochromeInFiftyLines", sim::machines::VgaAnalogMonochrome, [](sim::Machine& m) { m.setTextRows(50); },
     0xB0000, 4096, 24, 79, false},
};

INSTANTIATE_TEST_SUITE_P(Machines, ClearScreenTable, testing::ValuesIn(kClears), CaseName<ClearCase>);

TEST(ClearScreen, WithPageOneDisplayedBlanksPageOneButHomesTheCursorOfPageZero) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setDisplayedPage(1);
  FillCells(machine, addresses::ColourPage0, 2048, Scribble);
  FillCells(machine, addresses::ColourPage1, 2000, Scribble);
  // The two pages get different cursor positions, so the checks can tell which of them was moved.
  PutCursor(machine, 0, 5, 6);
  PutCursor(machine, 1, 7, 8);

  hosted::Outcome outcome = RunFlow(machine, [] { ClearScreen(); });

  EXPECT_EQ(CellsHolding(machine, addresses::ColourPage1, 2000, Blank), 2000u);
  // Page 0 is filled and compared over all its 2048 cells, so a clear of the wrong page or one
  // that ran past its start would be seen.
  EXPECT_EQ(CellsHolding(machine, addresses::ColourPage0, 2048, Scribble), 2048u);
  EXPECT_EQ(CursorRow(machine, 0), 0);
  EXPECT_EQ(CursorColumn(machine, 0), 0);
  EXPECT_EQ(CursorRow(machine, 1), 7);
  EXPECT_EQ(CursorColumn(machine, 1), 8);
  EXPECT_EQ(machine.physReadByte(addresses::DisplayedPage), 1);
  ExpectCleanEnd(machine, outcome);
}

TEST(ClearScreen, ClearsTheScreenAlsoWhenStandardOutputIsRedirected) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  FillCells(machine, addresses::ColourPage0, 2000, Scribble);
  hosted::Outcome outcome = RunFlow(machine, [] { ClearScreen(); });
  EXPECT_EQ(CellsHolding(machine, addresses::ColourPage0, 2000, Blank), 2000u);
  EXPECT_EQ(machine.standardOutput().bytes(), "");
  ExpectCleanEnd(machine, outcome);
}

TEST(ClearScreen, WorksOutTheGeometryAfreshOnEveryCall) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  hosted::Outcome outcome = RunFlow(machine, [&] {
    ClearScreen();
    // Changes the screen between the two calls of one flow. A row count remembered from the first
    // call would give 24 again instead of 49.
    machine.setTextRows(50);
    ClearScreen();
  });
  std::vector<sim::Event> blanks = Calls(machine, Video, 0x06);
  ASSERT_EQ(blanks.size(), 2u);
  EXPECT_EQ(blanks[0].in.dh, 24);
  EXPECT_EQ(blanks[1].in.dh, 49);
  ExpectCleanEnd(machine, outcome);
}

// --- LocateCursor -------------------------------------------------------------

struct LocateCase {
  const char* name;
  uint8_t displayedPage;
  // Given as the caller counts, from 1, and signed; biosRow and biosColumn are the bytes the BIOS
  // must get, counted from 0.
  int16_t row;
  int16_t column;
  uint8_t biosRow;
  uint8_t biosColumn;
};

class LocateCursorTable : public testing::TestWithParam<LocateCase> {};

TEST_P(LocateCursorTable, MovesTheCursorOfTheDisplayedPageToRowLessOneAndColumnLessOne) {
  const LocateCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setDisplayedPage(c.displayedPage);
  // All eight pages start at the same odd position, so a move of the wrong page stands out in the
  // loop at the end.
  for (uint8_t page = 0; page < 8; ++page) PutCursor(machine, page, 12, 34);
  machine.record().clear();
  int16_t row = c.row, column = c.column;

  hosted::Outcome outcome = RunFlow(machine, [=] { LocateCursor(row, column); });

  std::vector<sim::Event> video;
  for (const sim::Event& call : AllCalls(machine)) {
    if (call.vector == Video) video.push_back(call);
  }
  // The three calls are the query for the displayed page, the read of that page's cursor and the
  // move. The cursor is read even when both coordinates are given.
  ASSERT_EQ(video.size(), 3u);
  EXPECT_EQ(video[0].in.ah, 0x0F);
  EXPECT_EQ(video[1].in.ah, 0x03);
  EXPECT_EQ(video[1].in.bh, c.displayedPage);
  EXPECT_EQ(video[2].in.ah, 0x02);
  EXPECT_EQ(video[2].in.bh, c.displayedPage);
  EXPECT_EQ(video[2].in.dh, c.biosRow);
  EXPECT_EQ(video[2].in.dl, c.biosColumn);

  for (uint8_t page = 0; page < 8; ++page) {
    if (page == c.displayedPage) {
      EXPECT_EQ(CursorRow(machine, page), c.biosRow);
      EXPECT_EQ(CursorColumn(machine, page), c.biosColumn);
    } else {
      EXPECT_EQ(CursorRow(machine, page), 12) << "page " << int(page);
      EXPECT_EQ(CursorColumn(machine, page), 34) << "page " << int(page);
    }
  }
  ExpectCleanEnd(machine, outcome);
}

// The subtraction is done on one byte and wraps: 0 becomes 255. Before it only the low byte
// counts, so 257 is 0101h, low byte 1, and gives 0, while -1 is FFFFh, low byte FFh, and gives
// 254. Values beyond the screen, such as row 100, go to the BIOS unchanged apart from the 1.
const LocateCase kLocates[] = {
    {"BelowThePaintedRows", 0, 24, 1, 23, 0},
    {"TopLeft", 0, 1, 1, 0, 0},
    {"BottomRight", 0, 25, 80, 24, 79},
    {"ZeroBecomes255", 0, 0, 0, 255, 255},
    {"ZeroRowOnly", 0, 0, 5, 255, 4},
    {"ZeroColumnOnly", 0, 3, 0, 2, 255},
    {"OnlyTheLowByteCounts", 0, 257, 258, 0, 1},
    {"NegativeRow", 0, -1, 1, 254, 0},
    {"NoRangeTest", 0, 100, 200, 99, 199},
    {"DisplayedPageOne", 1, 24, 1, 23, 0},
    {"DisplayedPageSeven", 7, 10, 20, 9, 19},
};

INSTANTIATE_TEST_SUITE_P(Positions, LocateCursorTable, testing::ValuesIn(kLocates), CaseName<LocateCase>);

TEST(LocateCursor, ACoordinateLeftOutKeepsItsCurrentValue) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setDisplayedPage(2);
  PutCursor(machine, 2, 5, 7);
  uint8_t rowAfterRow = 0, columnAfterRow = 0, rowAfterColumn = 0, columnAfterColumn = 0;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    LocateCursorRow(10);
    // The position is noted between the two calls, because the second one changes the column and
    // the end of the flow would show just the final state.
    rowAfterRow = CursorRow(machine, 2);
    columnAfterRow = CursorColumn(machine, 2);
    LocateCursorColumn(3);
    rowAfterColumn = CursorRow(machine, 2);
    columnAfterColumn = CursorColumn(machine, 2);
  });
  EXPECT_EQ(rowAfterRow, 9);
  // The row was set to 10 - 1 = 9 and the column still holds the 7 from before. The second call
  // then keeps this 9 and not the original 5.
  EXPECT_EQ(columnAfterRow, 7);
  EXPECT_EQ(rowAfterColumn, 9);
  EXPECT_EQ(columnAfterColumn, 2);
  ExpectCleanEnd(machine, outcome);
}

// --- Beep -----------------------------------------------------------------------

TEST(Beep, SoundsTheBellThroughTheBiosTeletypeWithoutMovingTheCursorOrWriting) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  FillCells(machine, addresses::ColourPage0, 2000, Scribble);
  PutCursor(machine, 0, 4, 9);
  hosted::Outcome outcome = RunFlow(machine, [] { Beep(); });

  std::vector<sim::Event> teletype = Calls(machine, Video, 0x0E);
  ASSERT_EQ(teletype.size(), 1u);
  // Character 07h is the bell. The teletype service sounds it without printing a glyph, which is
  // why the cursor and the cells can stay as they were.
  EXPECT_EQ(teletype[0].in.al, 0x07);
  EXPECT_EQ(machine.record().count(sim::Event::Kind::Bell), 1u);
  EXPECT_EQ(CursorRow(machine, 0), 4);
  EXPECT_EQ(CursorColumn(machine, 0), 9);
  EXPECT_EQ(CellsHolding(machine, addresses::ColourPage0, 2000, Scribble), 2000u);
  EXPECT_EQ(machine.record().count(sim::Event::Kind::StandardOutput), 0u);
  EXPECT_EQ(machine.record().count(sim::Event::Kind::VideoWrite), 0u);
  ExpectCleanEnd(machine, outcome);
}

TEST(Beep, StillSoundsWhenStandardOutputIsRedirected) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  hosted::Outcome outcome = RunFlow(machine, [] {
    Beep();
    Beep();
  });
  // One bell for each call. The bell goes through the BIOS and not through standard output, so the
  // redirection does not catch it.
  EXPECT_EQ(machine.record().count(sim::Event::Kind::Bell), 2u);
  EXPECT_EQ(machine.standardOutput().bytes(), "");
  ExpectCleanEnd(machine, outcome);
}

// --- PollKey --------------------------------------------------------------------

struct PollCase {
  const char* name;
  std::function<void(sim::StandardInput&)> input;
  int polls;                              // PollKey calls the flow makes
  std::vector<std::string> results;       // what each call returns
  // A key with an extended code takes two calls: the first answers zero and the second the scan
  // code.
  size_t directInputCalls;                // INT 21h AH=06h calls in all
  size_t leftWaiting;                     // bytes still in the input afterwards
};

class PollKeyTable : public testing::TestWithParam<PollCase> {};

TEST_P(PollKeyTable, ReturnsAtOnceWithTheKeyOrNothing) {
  const PollCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  if (c.input) c.input(machine.standardInput());
  std::vector<std::string> results;
  bool wentOn = false;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    for (int i = 0; i < c.polls; ++i) {
      // A new string for each poll, so a key left over from the previous round cannot pass for a
      // result.
      HeldString key;
      PollKey(key.get());
      results.push_back(key.bytes());
    }
    wentOn = true;
  });

  EXPECT_EQ(results, c.results);
  std::vector<sim::Event> polls = Calls(machine, Dos, 0x06);
  EXPECT_EQ(polls.size(), c.directInputCalls);
  // With DL = FFh service 06h reads a key without waiting; any other value in DL would be written
  // to the screen as a character.
  for (const sim::Event& poll : polls) EXPECT_EQ(poll.in.dl, 0xFF);
  EXPECT_EQ(machine.standardInput().waiting(), c.leftWaiting);
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(machine.standardOutput().bytes(), "") << "a key is never echoed";
  ExpectCleanEnd(machine, outcome);
}

// An extended key comes back as two bytes, a zero and the scan code, so F1 followed by q costs 2 +
// 1 = 3 calls for two polls. A poll that finds nothing still costs one call and returns the empty
// string. After one poll of "xy" the y is still waiting, so a poll does not drain the input.
const PollCase kPolls[] = {
    {"NoKeyWaiting", nullptr, 1, {""}, 1, 0},
    {"ALetter", [](sim::StandardInput& in) { in.typeKey('a'); }, 1, {"a"}, 1, 0},
    {"FunctionKeyF1", [](sim::StandardInput& in) { in.typeExtendedKey(0x3B); }, 1, {"\0\x3B"s}, 2, 0},
    {"CursorUp", [](sim::StandardInput& in) { in.typeExtendedKey(0x48); }, 1, {"\0\x48"s}, 2, 0},
    {"CtrlCIsJustACharacter", [](sim::StandardInput& in) { in.typeKey(0x03); }, 1, {"\x03"}, 1, 0},
    {"Enter", [](sim::StandardInput& in) { in.typeKey(0x0D); }, 1, {"\r"}, 1, 0},
    {"OneKeyTakenTheNextStays", [](sim::StandardInput& in) { in.typeText("xy"); }, 1, {"x"}, 1, 1},
    {"KeysComeInOrder", [](sim::StandardInput& in) { in.typeText("xy"); }, 3, {"x", "y", ""}, 3, 0},
    {"ExtendedKeyThenLetter",
     [](sim::StandardInput& in) { in.typeExtendedKey(0x3B); in.typeKey('q'); }, 2, {"\0\x3B"s, "q"}, 3, 0},
    {"KeyArrivesLater", [](sim::StandardInput& in) { in.typeKey('k'); in.holdKeysFor(2); }, 3, {"", "", "k"}, 3, 0},
    {"RedirectedInput", [](sim::StandardInput& in) { in.redirect("Q!"); }, 2, {"Q", "!"}, 2, 0},
    // At the end of a redirected file the machine answers an end-of-file byte.
    {"RedirectedInputAtItsEnd", [](sim::StandardInput& in) { in.redirect(""); }, 1, {"\x1A"}, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, PollKeyTable, testing::ValuesIn(kPolls), CaseName<PollCase>);

// --- PokeByte -------------------------------------------------------------------

struct PokeCase {
  const char* name;
  uint16_t segment;
  uint16_t offset;
  int16_t value;
  // Segment times sixteen plus offset: 1234h and 5678h give 12340h + 5678h = 179B8h.
  uint32_t linear;
  uint8_t stored;
};

class PokeByteTable : public testing::TestWithParam<PokeCase> {};

TEST_P(PokeByteTable, StoresTheLowByteAtSegmentTimesSixteenPlusOffsetAndNothingElse) {
  const PokeCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  // A copy of the whole memory from before the flow, to compare with afterwards.
  std::vector<uint8_t> before(machine.memory().begin(), machine.memory().end());
  machine.record().clear();
  uint16_t segment = c.segment, offset = c.offset;
  int16_t value = c.value;

  hosted::Outcome outcome = RunFlow(machine, [=] { PokeByte(segment, offset, value); });

  EXPECT_EQ(machine.physReadByte(c.linear), c.stored);
  // Differences are counted and checked once, since an expectation for each address of the memory
  // would be slow and flood the output on failure.
  size_t changed = 0;
  for (uint32_t address = 0; address < sim::Machine::MemorySize; ++address) {
    if (address == c.linear) continue;
    changed += machine.memory()[address] != before[address];
  }
  EXPECT_EQ(changed, 0u);
  // The only service calls are those of the start and the end.
  std::vector<sim::Event> calls = AllCalls(machine);
  // The store itself goes straight to memory: between the resize at the start and the exit at the
  // end there is no other service call.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].in.ah, 0x4A);
  EXPECT_EQ(calls[1].in.ah, 0x4C);
  ExpectCleanEnd(machine, outcome);
}

// The first two cases reach the same linear address 00400h through different segments. 1203h
// stores 03h and -1 stores FFh, the low bytes. FFFFh:0010h gives 100000h, the first byte above one
// megabyte, and does not wrap round to address 0.
const PokeCase kPokes[] = {
    {"Com1LowByte", 0x0000, 0x0400, 0xF8, 0x00400, 0xF8},
    {"SameByteThroughTheBiosDataSegment", 0x0040, 0x0000, 0x03, 0x00400, 0x03},
    {"OnlyTheLowByteOfTheValue", 0x0000, 0x0401, 0x1203, 0x00401, 0x03},
    {"NegativeValue", 0x0000, 0x0406, -1, 0x00406, 0xFF},
    {"ZeroOverAnExistingEntry", 0x0000, 0x0402, 0, 0x00402, 0x00},
    {"VideoMemory", 0xB800, 0x0002, 'A', 0xB8002, 'A'},
    {"AnyAddress", 0x1234, 0x5678, 0x5A, 0x179B8, 0x5A},
    {"AboveOneMegabyte", 0xFFFF, 0x0010, 0x77, 0x100000, 0x77},
};

INSTANTIATE_TEST_SUITE_P(Addresses, PokeByteTable, testing::ValuesIn(kPokes), CaseName<PokeCase>);

TEST(PokeByte, IsOneStoreThatTheMachineSeesAtOnce) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  uint8_t seenInFlow = 0;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    PokeByte(0x0000, 0x0400, 0xF8);
    // Read inside the flow, so the byte has to be in memory as soon as PokeByte returns and not
    // just by the end of the program.
    seenInFlow = machine.physReadByte(0x400);
  });
  EXPECT_EQ(seenInFlow, 0xF8);
  std::vector<sim::Event> stores = machine.record().only(sim::Event::Kind::LowMemoryWrite);
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0].address, 0x400u);
  EXPECT_EQ(stores[0].value, 0xF8);
  ExpectCleanEnd(machine, outcome);
}

// --- StartProgram and EndProgram ------------------------------------------------

TEST(StartProgram, ShrinksTheMemoryBlockToTheResidentParagraphsBeforeTheMainFlow) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  // Starts at a value that no right answer has, so a flow that did not run cannot look like one
  // that found a single resize.
  size_t resizesBeforeFlow = 99;
  uint16_t prefixInFlow = 0;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    resizesBeforeFlow = Calls(machine, Dos, 0x4A).size();
    prefixInFlow = ProgramSegmentPrefix();
  }, 0x0123);

  std::vector<sim::Event> calls = AllCalls(machine);
  ASSERT_GE(calls.size(), 1u);
  EXPECT_EQ(calls[0].vector, Dos);
  EXPECT_EQ(calls[0].in.ah, 0x4A);
  EXPECT_EQ(calls[0].in.es, 0x0800);
  // BX carries the new size in paragraphs of 16 bytes, the third argument of RunFlow, and ES the
  // segment of the block. 0123h is 291 paragraphs, or 4656 bytes.
  EXPECT_EQ(calls[0].in.bx, 0x0123);
  ASSERT_TRUE(machine.resizeRequest().has_value());
  EXPECT_EQ(machine.resizeRequest()->segment, 0x0800);
  EXPECT_EQ(machine.resizeRequest()->paragraphs, 0x0123);
  EXPECT_EQ(resizesBeforeFlow, 1u);
  EXPECT_EQ(prefixInFlow, 0x0800);
  ExpectCleanEnd(machine, outcome);
}

TEST(StartProgram, RecordsThePrefixThatDosPassedAndReadsTheTailThroughIt) {
  sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
  // Different from the 0800h seen on the machine above, so a prefix that was fixed in the program
  // instead of taken from DOS would fail.
  config.programSegmentPrefix = 0x1234;
  sim::Machine machine(config);
  machine.setCommandTail(" \t/R3");
  uint16_t prefixInFlow = 0;
  std::string tail;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    prefixInFlow = ProgramSegmentPrefix();
    HeldString result;
    CommandTail(result.get());
    tail = result.bytes();
  });
  EXPECT_EQ(prefixInFlow, 0x1234);
  // The space and the tab in front are skipped, so the tail starts at the slash.
  EXPECT_EQ(tail, "/R3");
  std::vector<sim::Event> resizes = Calls(machine, Dos, 0x4A);
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0].in.es, 0x1234);
  ExpectCleanEnd(machine, outcome);
}

struct RefusalCase {
  const char* name;
  bool refuse;
  uint16_t residentParagraphs;
};

class RefusedResize : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedResize, IsIgnoredAndTheMainFlowRuns) {
  const RefusalCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  // Just one of the two cases makes the machine refuse on request. The other asks for FFFFh
  // paragraphs, nearly a megabyte, and is refused for its size.
  if (c.refuse) machine.refuseResize();
  bool ran = false;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    ran = true;
    PrintLine(HeldString("ON").get());
  }, c.residentParagraphs);
  std::vector<sim::Event> resizes = Calls(machine, Dos, 0x4A);
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_TRUE(resizes[0].out.carry()) << "the machine did not refuse: the case shows nothing";
  EXPECT_TRUE(ran);
  EXPECT_EQ(machine.standardOutput().bytes(), "ON\r\n");
  // The two events are the text and the line end of PrintLine, so a message about the failed
  // resize would make a third.
  EXPECT_EQ(machine.record().count(sim::Event::Kind::StandardOutput), 2u) << "nothing about the refusal is written";
  ExpectCleanEnd(machine, outcome);
}

const RefusalCase kRefusals[] = {
    {"RefusedByDos", true, 0x0A00},
    {"MoreThanTheMachineHas", false, 0xFFFF},
};

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedResize, testing::ValuesIn(kRefusals), CaseName<RefusalCase>);

TEST(EndProgram, EndsWithExitCodeZeroAndNothingAfterItRuns) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  bool ranAfterTheEnd = false;
  hosted::Outcome outcome = RunFlow(machine, [&] {
    EndProgram();
    // Reached only if EndProgram returned to the flow. It has to end the run from inside the call.
    ranAfterTheEnd = true;
  });
  EXPECT_FALSE(ranAfterTheEnd);
  std::vector<sim::Event> ends = Calls(machine, Dos, 0x4C);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].in.al, 0x00);
  std::vector<sim::Event> calls = AllCalls(machine);
  ASSERT_FALSE(calls.empty());
  // The exit has to be the last call of all, so nothing that cleans up afterwards may ask DOS or
  // the BIOS for anything.
  EXPECT_EQ(calls.back().in.ah, 0x4C);
  ExpectCleanEnd(machine, outcome);
}

TEST(EndProgram, AMainFlowThatReturnsAlsoEndsThroughItWithExitCodeZero) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  hosted::Outcome outcome = RunFlow(machine, [] {});
  std::vector<sim::Event> calls = AllCalls(machine);
  // An empty flow leaves just the calls of the frame round it, the resize and the exit. The exit
  // is made once, although the flow did not call EndProgram itself.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].in.ah, 0x4A);
  EXPECT_EQ(calls[1].in.ah, 0x4C);
  EXPECT_EQ(calls[1].in.al, 0x00);
  ExpectCleanEnd(machine, outcome);
}

TEST(EndProgram, ExitCodeIsZeroAfterFailedOutputToo) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().closeHandle();
  // Both failures are set up before the flow: the resize at the start is refused and each write to
  // standard output fails. Neither may show in the exit code.
  machine.refuseResize();
  hosted::Outcome outcome = RunFlow(machine, [] {
    PrintLine(HeldString("LOST").get());
    ClearScreen();
  });
  std::vector<sim::Event> ends = Calls(machine, Dos, 0x4C);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].in.al, 0x00);
  ExpectCleanEnd(machine, outcome);
}

}  // namespace
