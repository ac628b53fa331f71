// TINCT from its command tail to its end: help, error or paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/machines.h"
#include "tests/support/addresses.h"
#include "tests/support/case_table.h"
#include "tests/tinct/dead_status_bit.h"
#include "tests/tinct/expected_texts.h"
#include "tests/tinct/program_run.h"

namespace {

using namespace std::string_literals;
using addresses::VideoEnd;
using addresses::VideoStart;
using case_table::CaseName;
using case_table::PrintTo;
using sim::Event;
using sim::Machine;
using tinct_tests::RunTinct;

// Bit 7 is set in each value, so a canary can never pass for a blank (20h), the attribute 07h or
// one of the painted attributes 9 to 15. It can equal character 219, so it is the attribute bytes
// that tell paint from pattern. The shifted term alters the pattern every 512 bytes: B8000h gives
// C0h and B9000h, one page on, gives C8h, so bytes copied between pages would show.
uint8_t ClearCanary(uint32_t address) { return static_cast<uint8_t>((address * 5 + (address >> 9)) | 0x80); }

// Run this after any change of mode, page or row count and before the program, so that the pattern
// is what the program finds. These writes do not count as VideoWrite events: the help and error
// checks expect none of those after calling this.
void PaintClearCanaries(Machine& machine) {
  for (uint32_t address = VideoStart; address < VideoEnd; ++address) machine.physWriteByte(address, ClearCanary(address));
}

using tinct_tests::ErrorBytes;
using tinct_tests::HelpAfterTitle;

// A failure here is not fatal, so the caller's checks of screen, bells and cursor still run and
// report.
void ExpectHelpBytes(const std::string& bytes) { EXPECT_TRUE(tinct_tests::IsHelp(bytes)); }

// Selects the block of checks a tail must pass in TakesItsRoad. The switch there has no default,
// so a new road needs its own case or its tails pass with only the common checks.
enum class Road { Help, Error, Paint };

// One command tail and what it must lead to. The tail is a std::string because some rows hold NUL
// bytes: "RED\0"s is four bytes long, while the same literal without the s suffix would be cut to
// three.
struct TailCase {
  const char* name;
  std::string tail;
  Road road;
  uint8_t attribute;  // of the painted cells
  // Also decides whether the row runs in the beeping suite, which takes the rows above 0.
  int bells;
};

TailCase Paint(const char* name, std::string tail, uint8_t attribute, int bells) {
  return {name, std::move(tail), Road::Paint, attribute, bells};
}
// The zeros are fillers: the help and error checks never read attribute or bells, and a bell count
// of 0 keeps the row out of TailsWithBells.
TailCase Help(const char* name, std::string tail) { return {name, std::move(tail), Road::Help, 0, 0}; }
TailCase Error(const char* name, std::string tail) { return {name, std::move(tail), Road::Error, 0, 0}; }

// Text attributes on a black background: bit 3 is brightness, bits 2, 1 and 0 are red, green and
// blue. Yellow is 8 + 4 + 2 = 14. Character 219 is the solid block, so this foreground colour
// fills the whole cell.
constexpr uint8_t Blue = 9, Green = 10, Red = 12, Yellow = 14, White = 15;

const TailCase Tails[] = {
    // The colour words and their short forms, in any case.
    Paint("Blue", "BLUE", Blue, 0),
    Paint("B", "B", Blue, 0),
    Paint("Red", "RED", Red, 0),
    Paint("R", "R", Red, 0),
    Paint("Green", "GREEN", Green, 0),
    Paint("G", "G", Green, 0),
    Paint("Yellow", "YELLOW", Yellow, 0),
    Paint("Y", "Y", Yellow, 0),
    Paint("White", "WHITE", White, 0),
    Paint("W", "W", White, 0),
    Paint("LowerCaseYellow", "yellow", Yellow, 0),
    Paint("MixedCaseGreen", "gReEn", Green, 0),
    Paint("LowerCaseW", "w", White, 0),
    // Beep counts.
    Paint("LowerCaseRed5", "red 5", Red, 5),
    Paint("CapitalisedRed5", "Red 5", Red, 5),
    Paint("Red5", "RED 5", Red, 5),
    Paint("R1", "R 1", Red, 1),
    Paint("TrailingBlankNoBeep", "RED ", Red, 0),
    Paint("TrailingBlankAfterCount", "RED 5 ", Red, 5),
    Paint("TwoBlanksBeforeCount", "RED  5", Red, 5),
    Paint("BlankAndTabBeforeCount", "RED \t5", Red, 5),
    Paint("LineFeedBeforeCount", "RED \n3", Red, 3),
    Paint("CountNotANumber", "RED X", Red, 0),
    Paint("CountEndsAtALetter", "RED 5X", Red, 5),
    Paint("SecondNumberIgnored", "RED 5 7", Red, 5),
    Paint("CountEndsAtAComma", "RED 1,000", Red, 1),
    Paint("TwoPointFiveRoundsToTwo", "BLUE 2.5", Blue, 2),
    Paint("PointFiveRoundsToZero", "BLUE 0.5", Blue, 0),
    Paint("OnePointFiveRoundsToTwo", "BLUE 1.5", Blue, 2),
    Paint("ThreePointFiveRoundsToFour", "BLUE 3.5", Blue, 4),
    Paint("PointSevenRoundsToOne", "BLUE 0.7", Blue, 1),
    Paint("TwoPointFiveOneRoundsToThree", "BLUE 2.51", Blue, 3),
    Paint("Zero", "RED 0", Red, 0),
    Paint("Negative", "RED -3", Red, 0),
    Paint("OutOfTheLongRange", "RED 5E10", Red, 0),
    Paint("JustPastTheLargestLong", "RED 2147483648", Red, 0),
    Paint("BelowTheSmallestLong", "RED -2147483649", Red, 0),
    Paint("ExponentTwo", "RED 1E2", Red, 100),
    Paint("ExponentWithD", "RED 2D1", Red, 20),
    Paint("LowerCaseExponent", "red 2e1", Red, 20),
    Paint("PlusSign", "RED +5", Red, 5),
    Paint("LeadingPoint", "RED .5", Red, 0),
    Paint("ExponentOutOfRangeLeavesTheValue", "RED 5E400", Red, 5),
    Paint("NegativeExponent", "RED 30E-1", Red, 3),
    Paint("SignThenBlank", "RED - 5", Red, 0),
    Paint("ShortFormWithCountText", "B LUE", Blue, 0),
    Paint("YellowWithCount", "Y 3", Yellow, 3),
    Paint("WhiteWithCount", "white 2", White, 2),
    Paint("GreenWithCount", "G 4", Green, 4),
    // Blanks around the colour word.
    Paint("LeadingBlanks", "   green 3", Green, 3),
    Paint("LeadingTabSkipped", "\tRED", Red, 0),
    Paint("LeadingTabsAndBlanks", " \t \tBLUE 1", Blue, 1),
    Paint("TrailingNul", "RED\0"s, Red, 0),
    Paint("LeadingNul", "\0RED"s, Red, 0),
    Paint("NulAndBlanksAroundTheWord", " \0 RED \0"s, Red, 0),
    // Help wins over everything.
    Help("SlashQuestionMark", "/?"),
    Help("QuestionMark", "?"),
    Help("QuestionMarkAfterTheWord", "RED?"),
    Help("QuestionMarkAfterTheCount", "RED 5 ?"),
    Help("QuestionMarkAmongJunk", "xyz?abc"),
    Help("QuestionMarkAfterBlanks", "    ?"),
    // Everything else is the error road.
    Error("EmptyTail", ""),
    Error("BlanksOnly", "     "),
    Error("TabsOnly", "\t\t"),
    Error("NulsOnly", "\0\0"s),
    Error("SplitWord", "RE D"),
    Error("WordAndLetter", "REDX"),
    Error("CountWithoutBlank", "RED5"),
    Error("TabBeforeCount", "RED\t5"),
    Error("TrailingTab", "RED\t"),
    Error("UnknownColour", "BLACK"),
    Error("ColourNumber", "12"),
    Error("Abbreviation", "BL"),
    Error("TwoColours", "BLUEGREEN"),
    Error("LeadingBlankInTheCount", " 5"),
    Error("HighByteAfterWord", "RED\xA0"),
    Error("CarriageReturnInTheTail", "RED\r"),
    Error("CarriageReturnBeforeCount", "RED\r5"),
};

// gtest builds a new fixture for each row, so no screen, cursor or record carries over from one
// tail to the next.
class TinctWithTheTail : public ::testing::TestWithParam<TailCase> {
 protected:
  // Standard output is redirected so that printed text stays off the screen. That lets the error
  // road demand that every video byte is unchanged, and the help road that the screen is entirely
  // blank.
  TinctWithTheTail() : machine(sim::machines::VgaAnalogColour()) {
    PaintClearCanaries(machine);
    // A start position that differs from all the expected ends tells the roads apart: help homes
    // the cursor to 0000h, paint leaves it at row 23, column 0, and an error must leave 0A05h as
    // it is.
    machine.physWriteWord(addresses::CursorOfPage0, 0x0A05);  // row 10, column 5
    machine.standardOutput().redirect();
  }
  Machine machine;
};

TEST_P(TinctWithTheTail, TakesItsRoad) {
  const TailCase& c = GetParam();
  // The tail is passed with its length, so embedded NULs reach the program.
  hosted::Outcome outcome = RunTinct(machine, c.tail);

  // Fatal, because the memory and record checks below mean nothing for a run that did not end.
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
  const std::string& out = machine.standardOutput().bytes();
  switch (c.road) {
    case Road::Paint: {
      EXPECT_EQ(out, "");
      // 3680 is 23 rows of 80 cells at two bytes each, the character at the even offset and its
      // attribute at the odd one. The checks in the loop are fatal so that one wrong screen gives
      // one message and not up to 1840.
      for (uint32_t offset = 0; offset < 3680; offset += 2) {
        ASSERT_EQ(machine.physReadByte(0xB8000 + offset), 219) << "character at offset " << offset;
        ASSERT_EQ(machine.physReadByte(0xB8000 + offset + 1), c.attribute) << "attribute at offset " << offset + 1;
      }
      // Rows 24 and 25 as the clearing left them.
      for (uint32_t offset = 3680; offset < 4000; offset += 2) {
        // The canaries have bit 7 set, so finding 20h and 07h here proves that the clearing
        // reached these two rows and the painting stopped before them.
        ASSERT_EQ(machine.physReadByte(0xB8000 + offset), ' ') << offset;
        ASSERT_EQ(machine.physReadByte(0xB8000 + offset + 1), 0x07) << offset;
      }
      // The cursor word is stored low byte first, so the row is the second byte. Rows count from 0
      // here: row 23 is the 24th, the first one below the paint.
      EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0 + 1), 23);
      EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0), 0);
      EXPECT_EQ(static_cast<int>(machine.record().count(Event::Kind::Bell)), c.bells);
      break;
    }
    case Road::Help: {
      ExpectHelpBytes(out);
      // The clearing itself leaves no VideoWrite event, so 0 means that no cell was painted, not
      // that the screen was left alone.
      EXPECT_EQ(machine.record().count(Event::Kind::VideoWrite), 0u);
      EXPECT_EQ(machine.record().count(Event::Kind::Bell), 0u);
      for (uint32_t offset = 0; offset < 4000; offset += 2) {
        // Read as a word, a blank cell is 0720h: character 20h in the low byte and attribute 07h
        // in the high byte.
        ASSERT_EQ(machine.physReadWord(0xB8000 + offset), 0x0720) << "cleared at offset " << offset;
      }
      // The cursor stays where the clearing put it, since the redirected text does not move it.
      EXPECT_EQ(machine.physReadWord(addresses::CursorOfPage0), 0x0000);
      break;
    }
    case Road::Error: {
      EXPECT_EQ(out, ErrorBytes);
      EXPECT_EQ(machine.record().count(Event::Kind::Bell), 0u);
      EXPECT_EQ(machine.record().count(Event::Kind::VideoWrite), 0u);
      EXPECT_EQ(tinct_tests::VideoInterrupts(machine), 0u) << "no clearing, no cursor, no bell";
      // Covers the whole video range and not just the visible page, so a stray write to another
      // page fails too.
      for (uint32_t address = VideoStart; address < VideoEnd; ++address) {
        ASSERT_EQ(machine.physReadByte(address), ClearCanary(address)) << "at " << std::hex << address;
      }
      EXPECT_EQ(machine.physReadWord(addresses::CursorOfPage0), 0x0A05);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tails, TinctWithTheTail, ::testing::ValuesIn(Tails), CaseName<TailCase>);

// The beeping test reads bellTicks.back() and compares the first bell with the last video write.
// Neither has a meaning without a bell, so rows with a count of 0 must stay out.
std::vector<TailCase> TailsWithBells() {
  std::vector<TailCase> selected;
  for (const TailCase& c : Tails) {
    if (c.bells > 0) selected.push_back(c);
  }
  return selected;
}

// Adds nothing to the base fixture. It is a type of its own so that a second suite can run on the
// filtered rows with the same prepared machine.
class TinctBeepingWithTheTail : public TinctWithTheTail {};

TEST_P(TinctBeepingWithTheTail, SpacesItsBellsNineTicksApartAfterThePainting) {
  const TailCase& c = GetParam();
  RunTinct(machine, c.tail);

  const std::vector<Event>& events = machine.record().events();
  // The size of the list stands for "no bell seen yet", as no index can reach it. lastVideoWrite
  // is overwritten at each write and so ends on the last one, while firstBell is set once.
  size_t lastVideoWrite = 0, firstBell = events.size();
  std::vector<uint32_t> bellTicks;
  uint32_t endTick = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == Event::Kind::VideoWrite) lastVideoWrite = i;
    if (events[i].kind == Event::Kind::Bell) {
      if (firstBell == events.size()) firstBell = i;
      bellTicks.push_back(events[i].tick);
    }
    // Interrupt 21h with AH = 4Ch is the DOS call that ends a program. Its tick closes the pause
    // after the last bell.
    if (events[i].kind == Event::Kind::Interrupt && events[i].vector == 0x21 && events[i].in.ah == 0x4C) {
      endTick = events[i].tick;
    }
  }
  // Must be fatal and come before the spacing checks: with no bells recorded, back() on the empty
  // vector would be undefined.
  ASSERT_EQ(static_cast<int>(bellTicks.size()), c.bells);
  EXPECT_GT(firstBell, lastVideoWrite) << "the bell sounds after the painting";
  // Nine changes of the count between two bells; the call that sounds the
  // next one may see one more.
  for (size_t i = 1; i < bellTicks.size(); ++i) {
    // Bells at ticks 100, 109 and 119 pass, with gaps of 9 and 10. A gap of 8 or 11 fails.
    EXPECT_GE(bellTicks[i] - bellTicks[i - 1], 9u) << "between bells " << i << " and " << i + 1;
    EXPECT_LE(bellTicks[i] - bellTicks[i - 1], 10u) << "between bells " << i << " and " << i + 1;
  }
  // A pause follows the last bell too.
  EXPECT_GE(endTick - bellTicks.back(), 9u);
  // This bound also catches a run whose end call was not seen: endTick is then still 0, and the
  // unsigned difference wraps to a huge number, for example 0 - 40 to 4294967256.
  EXPECT_LE(endTick - bellTicks.back(), 10u);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tails, TinctBeepingWithTheTail, ::testing::ValuesIn(TailsWithBells()), CaseName<TailCase>);

// --- Standard output ----------------------------------------------------------

TEST(TinctOutput, WritesEachLineAndItsLineEndInTwoWrites) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  RunTinct(machine, "PURPLE");
  std::vector<Event> writes = machine.record().only(Event::Kind::StandardOutput);
  // Three lines, two writes each: blank, message, blank. An empty line still makes a write of zero
  // bytes, which is why the expected list holds empty strings. The size check is fatal because the
  // loop indexes up to 5.
  ASSERT_EQ(writes.size(), 6u);
  const char* expected[] = {"", "\r\n", "ERROR:  Type TINCT /? for help!", "\r\n", "", "\r\n"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(writes[i].bytes, expected[i]) << "write " << i;
}

TEST(TinctOutput, HelpIsTwentyEightWrites) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  RunTinct(machine, "?");
  std::vector<Event> writes = machine.record().only(Event::Kind::StandardOutput);
  // 14 lines at two writes each. Odd indexes are the line ends, even ones the texts.
  ASSERT_EQ(writes.size(), 28u);
  for (size_t i = 1; i < 28; i += 2) EXPECT_EQ(writes[i].bytes, "\r\n") << "write " << i;
  for (size_t i = 1; i < 14; ++i) EXPECT_EQ(writes[2 * i].bytes, HelpAfterTitle[i - 1]) << "line " << i + 1;
}

TEST(TinctOutput, HelpOnTheConsoleShowsOnTheClearedScreen) {
  // Output is not redirected here, so the help text goes to the screen and is still collected in
  // bytes().
  Machine machine(sim::machines::VgaAnalogColour());
  PaintClearCanaries(machine);
  hosted::Outcome outcome = RunTinct(machine, "/?");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  ExpectHelpBytes(machine.standardOutput().bytes());
  // Screen line 3 (offset 320) holds the usage line, and the rest of it is blank.
  std::string usage = HelpAfterTitle[1];
  for (size_t i = 0; i < 80; ++i) {
    // Past the end of the text a blank is expected up to column 79, so canaries or remains of
    // another line would show.
    uint8_t expected = i < usage.size() ? usage[i] : ' ';
    ASSERT_EQ(machine.physReadByte(0xB8000 + 320 + 2 * i), expected) << "column " << i;
    ASSERT_EQ(machine.physReadByte(0xB8000 + 320 + 2 * i + 1), 0x07) << "column " << i;
  }
  EXPECT_EQ(machine.record().count(Event::Kind::VideoWrite), 0u);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(TinctOutput, ErrorOnTheConsoleIsPrintedWithoutClearingOrPainting) {
  Machine machine(sim::machines::VgaAnalogColour());
  PaintClearCanaries(machine);
  // The error output begins with an empty line, so from row 3 the message lands on row 4. Rows 0
  // to 2 are then clear of all output and can be compared with the canaries.
  machine.physWriteWord(addresses::CursorOfPage0, 0x0300);  // row 3, column 0
  hosted::Outcome outcome = RunTinct(machine, "");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.standardOutput().bytes(), ErrorBytes);
  // The message is drawn from row 4 on; row 0 to 2 keep what they held.
  for (uint32_t offset = 0; offset < 3 * 160; ++offset) {
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset), ClearCanary(0xB8000 + offset)) << offset;
  }
  std::string message = "ERROR:  Type TINCT /? for help!";
  for (size_t i = 0; i < message.size(); ++i) ASSERT_EQ(machine.physReadByte(0xB8000 + 4 * 160 + 2 * i), message[i]);
  EXPECT_EQ(machine.record().count(Event::Kind::VideoWrite), 0u);
  EXPECT_EQ(machine.record().count(Event::Kind::Bell), 0u);
  for (const Event& event : machine.record().only(Event::Kind::Interrupt)) {
    // Interrupt 10h, AH = 06h scrolls a window up, which is also how the BIOS blanks one. Other
    // video calls are allowed, since printing on the console may need them.
    if (event.vector == 0x10) {
      EXPECT_NE(event.in.ah, 0x06) << "the screen is not cleared";
    }
  }
}

TEST(TinctOutput, PaintWritesNothingToStandardOutputOnTheConsoleEither) {
  Machine machine(sim::machines::VgaAnalogColour());
  hosted::Outcome outcome = RunTinct(machine, "GREEN 2");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(machine.standardOutput().bytes(), "");
  EXPECT_EQ(machine.record().count(Event::Kind::StandardOutput), 0u);
  EXPECT_EQ(machine.record().count(Event::Kind::Bell), 2u);
  EXPECT_EQ(machine.physReadByte(0xB8001), Green);
  // Offset 3679 is the attribute of the last painted cell, as 0xB8001 is that of the first.
  EXPECT_EQ(machine.physReadByte(0xB8000 + 3679), Green);
}

TEST(TinctOutput, ClosedStandardOutputStillEndsWithExitCode0) {
  // One tail for each road that prints, each on a new machine, so that the second run does not
  // start with the first one's state.
  for (const char* tail : {"?", "ORANGE"}) {
    Machine machine(sim::machines::VgaAnalogColour());
    machine.standardOutput().closeHandle();
    hosted::Outcome outcome = RunTinct(machine, tail);
    ASSERT_TRUE(outcome.ended) << tail;
    EXPECT_EQ(outcome.exitCode, 0) << tail;
    EXPECT_EQ(machine.standardOutput().bytes(), "") << tail;
    EXPECT_EQ(machine.unexpectedCalls(), 0u);
  }
}

TEST(TinctOutput, AFullDiskTakesWhatFitsAndTheProgramEnds) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  // The limit falls inside the message: two bytes of line end, then the ten characters "ERROR:
  // Ty". This checks a write that is taken in part, not just one refused whole.
  machine.standardOutput().limitTo(12);
  hosted::Outcome outcome = RunTinct(machine, "X");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.standardOutput().bytes(), ErrorBytes.substr(0, 12));
}

TEST(TinctOutput, RedirectedHelpStillClearsTheScreen) {
  Machine machine(sim::machines::VgaAnalogColour());
  PaintClearCanaries(machine);
  machine.standardOutput().redirect();
  RunTinct(machine, "?");
  for (uint32_t offset = 0; offset < 4000; offset += 2) ASSERT_EQ(machine.physReadWord(0xB8000 + offset), 0x0720);
  // Only the displayed page is cleared.
  EXPECT_EQ(machine.physReadByte(0xB8000 + 4000), ClearCanary(0xB8000 + 4000));
}

// --- The paint road on each kind of machine -----------------------------------

struct PaintCase {
  const char* name;
  // A plain function pointer. Machines that need an argument are wrapped in a lambda without
  // captures, which converts to this type; a capturing one would not compile.
  sim::MachineConfig (*machine)();
  uint8_t mode;      // set before the run
  uint32_t page0;    // linear
  uint32_t painted;  // bytes painted from offset 0
  uint32_t cleared;  // bytes of the screen the clearing blanks
};

class TinctPaintsOn : public ::testing::TestWithParam<PaintCase> {};

TEST_P(TinctPaintsOn, RowsOneTo23AndLeavesTheCursorBelowThem) {
  const PaintCase& c = GetParam();
  Machine machine(c.machine());
  // The mode is set only if the machine does not already start in it, and before the canaries, so
  // that they are laid on the final screen layout.
  if (c.mode != machine.videoMode()) machine.setVideoMode(c.mode);
  PaintClearCanaries(machine);
  hosted::Outcome outcome = RunTinct(machine, "yellow 2");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);

  for (uint32_t offset = 0; offset < c.painted; offset += 2) {
    ASSERT_EQ(machine.physReadByte(c.page0 + offset), 219) << offset;
    ASSERT_EQ(machine.physReadByte(c.page0 + offset + 1), Yellow) << offset;
  }
  for (uint32_t offset = c.painted; offset < c.cleared; offset += 2) {
    ASSERT_EQ(machine.physReadWord(c.page0 + offset), 0x0720) << offset;
  }
  for (uint32_t address = VideoStart; address < VideoEnd; ++address) {
    // Skips just the cleared screen, for example B8000h to B8F9Fh for 4000 bytes. All other video
    // memory, including further pages, must still hold its canary.
    if (address >= c.page0 && address < c.page0 + c.cleared) continue;
    ASSERT_EQ(machine.physReadByte(address), ClearCanary(address)) << "at " << std::hex << address;
  }
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0 + 1), 23);
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0), 0);
  EXPECT_EQ(machine.record().count(Event::Kind::Bell), 2u);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, TinctPaintsOn,
    ::testing::Values(
        PaintCase{"MonochromeDisplayAdapter", sim::machines::MonochromeDisplayAdapter, 7, 0xB0000, 3680, 4000},
        PaintCase{"HerculesCard", sim::machines::HerculesCard, 7, 0xB0000, 3680, 4000},
        PaintCase{"ColourGraphicsAdapter", sim::machines::ColourGraphicsAdapter, 3, 0xB8000, 3680, 4000},
        PaintCase{"ColourGraphicsAdapterIn40Columns", sim::machines::ColourGraphicsAdapter, 1, 0xB8000, 1920, 2000},
        PaintCase{"EgaMonochrome", [] { return sim::machines::EgaMonochrome(0x0B); }, 7, 0xB0000, 3680, 4000},
        PaintCase{"EgaColourSwitches6", [] { return sim::machines::EgaColour(0x06); }, 3, 0xB8000, 3680, 4000},
        PaintCase{"VgaAnalogColour", sim::machines::VgaAnalogColour, 3, 0xB8000, 3680, 4000},
        PaintCase{"VgaAnalogColourIn40Columns", sim::machines::VgaAnalogColour, 1, 0xB8000, 1920, 2000},
        PaintCase{"VgaAnalogMonochrome", sim::machines::VgaAnalogMonochrome, 7, 0xB0000, 3680, 4000},
        PaintCase{"VgaAnalogMonochromeAtColourPort", sim::machines::VgaAnalogMonochromeAtColourPort, 3, 0xB8000,
                  3680, 4000},
        PaintCase{"McgaAnalogMonochrome", sim::machines::McgaAnalogMonochrome, 3, 0xB8000, 3680, 4000},
        PaintCase{"McgaAnalogColour", sim::machines::McgaAnalogColour, 3, 0xB8000, 3680, 4000}),
    CaseName<PaintCase>);

// On this adapter the paint waits for the retrace before it writes a cell. An interrupt between
// the wait and the write could use up that short time, so the interrupts stay masked across the
// two bytes. That makes 1840 cells, 3680 byte writes and two flag changes per cell.
TEST(TinctPaintsOnAColourGraphicsAdapter, WritesEveryCellMaskedAndUnmasksAfterIt) {
  Machine machine(sim::machines::ColourGraphicsAdapter());
  RunTinct(machine, "B");
  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  ASSERT_EQ(writes.size(), 3680u);
  for (const Event& write : writes) ASSERT_FALSE(write.interruptsEnabled);
  EXPECT_EQ(machine.record().count(Event::Kind::InterruptFlag), 2u * 1840u);
  // The last cell must also unmask, or the machine would be left without timer ticks.
  EXPECT_TRUE(machine.interruptsEnabled());
}

// An adapter that says it is a colour graphics adapter but never toggles its
// status bit costs the paint one wait that gives up, not one for every cell.
class TinctGreenOnAColourGraphicsAdapterWithItsStatusBit
    : public ::testing::TestWithParam<tinct_tests::DeadStatusBitCase> {};

TEST_P(TinctGreenOnAColourGraphicsAdapterWithItsStatusBit, PaintsEveryCellAfterOneWaitThatGivesUp) {
  const tinct_tests::DeadStatusBitCase& c = GetParam();
  Machine machine(c.machine());
  // The tail must be a green one, because the shared check compares attributes with a fixed 10.
  hosted::Outcome outcome = RunTinct(machine, "G");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  // A fatal failure inside this helper returns only from the helper, so the cursor and call checks
  // below still run.
  tinct_tests::ExpectGreenPaintOnADeadStatusBit(machine, c);
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0 + 1), 23);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, TinctGreenOnAColourGraphicsAdapterWithItsStatusBit,
                         ::testing::ValuesIn(tinct_tests::DeadStatusBitCases),
                         CaseName<tinct_tests::DeadStatusBitCase>);

TEST(TinctWhileAnotherPageIsDisplayed, ClearsThatPagePaintsPage0AndPutsThatPagesCursorBelow) {
  Machine machine(sim::machines::VgaAnalogColour());
  // Chosen before the canaries are laid, so that both pages hold the pattern when the program
  // starts.
  machine.setDisplayedPage(1);
  PaintClearCanaries(machine);
  machine.physWriteWord(addresses::CursorOfPage1, 0x0C0C);
  hosted::Outcome outcome = RunTinct(machine, "WHITE");
  ASSERT_TRUE(outcome.ended);

  for (uint32_t offset = 0; offset < 3680; offset += 2) {
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset), 219) << offset;
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset + 1), White) << offset;
  }
  // Page 1, 4096 bytes on, is the one cleared.
  for (uint32_t offset = 0; offset < 4000; offset += 2) {
    ASSERT_EQ(machine.physReadWord(addresses::ColourPage1 + offset), 0x0720);
  }
  // The first cell below the paint on page 0 keeps its canary, which shows that the clearing went
  // to page 1 alone.
  EXPECT_EQ(machine.physReadByte(0xB8000 + 3680), ClearCanary(0xB8000 + 3680));
  // The clearing homes page 0's cursor; the final position is the displayed page's.
  EXPECT_EQ(machine.physReadWord(addresses::CursorOfPage0), 0x0000);
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage1 + 1), 23);
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage1), 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(TinctTail, OnlyTheFirst126BytesOfALongTailCount) {
  // DOS keeps at most 126 bytes; a question mark past them is never seen.
  Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  // "RED 1" is 5 bytes and the blanks bring it to 126, so the question mark is byte 127. If it
  // were seen, help would win and text would be printed; the empty output and the single bell show
  // that it was not.
  std::string tail = "RED 1" + std::string(121, ' ') + "?";
  ASSERT_EQ(tail.size(), 127u);
  hosted::Outcome outcome = RunTinct(machine, tail);
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(machine.standardOutput().bytes(), "");
  EXPECT_EQ(machine.record().count(Event::Kind::Bell), 1u);
  EXPECT_EQ(machine.physReadByte(0xB8001), Red);
}

TEST(TinctTail, ALongTailOfBlanksBeforeTheWordIsSkipped) {
  Machine machine(sim::machines::VgaAnalogColour());
  // 123 bytes in all, within the 126 that are kept, so the word and its count both survive.
  hosted::Outcome outcome = RunTinct(machine, std::string(120, ' ').append("g 1"));
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(machine.record().count(Event::Kind::Bell), 1u);
  EXPECT_EQ(machine.physReadByte(0xB8001), Green);
}

TEST(TinctStartUp, ShrinksItsMemoryBlockAndEndsWithCode0EvenWhenRefused) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.refuseResize();
  hosted::Outcome outcome = RunTinct(machine, "R");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  // Fatal, because the next line dereferences the optional. The segment must be that of the
  // program segment prefix, where the program's own memory block starts.
  ASSERT_TRUE(machine.resizeRequest().has_value());
  EXPECT_EQ(machine.resizeRequest()->segment, machine.programSegmentPrefix());
  EXPECT_EQ(machine.physReadByte(0xB8001), Red);
}

}  // namespace

namespace {

struct TallScreenCase {
  const char* name;
  sim::MachineConfig (*machine)();
  uint8_t rows;          // set before the run, 0 to keep 25
  uint8_t rowCountByte;  // poked into 0040:0084 after that, 0 to leave it
  uint32_t page0;
  // Rows times 160 bytes: 50 rows give 8000 and 43 give 6880.
  uint32_t cleared;      // bytes the clearing blanks
};

class TinctOnAScreenOfOtherHeight : public ::testing::TestWithParam<TallScreenCase> {};

TEST_P(TinctOnAScreenOfOtherHeight, PaintsRows1To23AndLeavesEveryRowBelowBlank) {
  const TallScreenCase& c = GetParam();
  Machine machine(c.machine());
  if (c.rows != 0) machine.setTextRows(c.rows);
  // Poked after the row count is set, so that the poked value is the one the program finds. The
  // byte holds rows less one: 49 would mean 50 rows and 8000 cleared bytes, so an expected 4000
  // proves that it was ignored.
  if (c.rowCountByte != 0) machine.physWriteByte(addresses::RowsLessOne, c.rowCountByte);
  PaintClearCanaries(machine);
  hosted::Outcome outcome = RunTinct(machine, "R 1");
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);

  for (uint32_t offset = 0; offset < 3680; offset += 2) {
    ASSERT_EQ(machine.physReadByte(c.page0 + offset), 219) << offset;
    ASSERT_EQ(machine.physReadByte(c.page0 + offset + 1), Red) << offset;
  }
  // The paint stops after 23 rows whatever the height. With 50 lines, the 4320 bytes from 3680 to
  // 7999 must be blank.
  for (uint32_t offset = 3680; offset < c.cleared; offset += 2) {
    ASSERT_EQ(machine.physReadWord(c.page0 + offset), 0x0720) << offset;
  }
  // Checks the rest of the 32 KB that start at page0, so a clearing that runs one row too far
  // fails here.
  for (uint32_t address = c.page0 + c.cleared; address < c.page0 + 0x8000; ++address) {
    ASSERT_EQ(machine.physReadByte(address), ClearCanary(address)) << "at " << std::hex << address;
  }
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0 + 1), 23);
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0), 0);
  EXPECT_EQ(machine.record().count(Event::Kind::Bell), 1u);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TinctOnAScreenOfOtherHeight,
    ::testing::Values(
        TallScreenCase{"VgaWith50Lines", sim::machines::VgaAnalogColour, 50, 0, 0xB8000, 8000},
        TallScreenCase{"EgaWith43Lines", [] { return sim::machines::EgaColour(0x09); }, 43, 0, 0xB8000, 6880},
        // The monochrome controller means 25 rows, whatever 0040:0084 holds.
        TallScreenCase{"MonochromeAdapterWithARowCountByteOf49", sim::machines::MonochromeDisplayAdapter, 0, 49,
                       0xB0000, 4000},
        // Without an EGA-class BIOS the byte at 0040:0084 is not looked at.
        TallScreenCase{"ColourGraphicsAdapterWithARowCountByteOf49", sim::machines::ColourGraphicsAdapter, 0, 49,
                       0xB8000, 4000}),
    CaseName<TallScreenCase>);

}  // namespace
