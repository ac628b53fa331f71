// VESTRA's help on a simulated PC: a question mark anywhere in the tail clears
// the screen, prints page 1, waits for exactly one key, clears again, prints
// page 2 and ends, without touching the COM port table.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/machine.h"
#include "sim/machines.h"
#include "tests/support/addresses.h"
#include "tests/support/case_table.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_runner.h"
#include "tests/vestra/program_run.h"

using program_runner::Lines;
using program_runner::OutputWrites;
using program_runner::SplitLines;
using vestra_tests::RunVestra;

namespace {

using case_table::CaseName;
using case_table::PrintTo;

// The banner is the first line of the output on this road too, so ExpectHelpText looks for it in
// front of page 1.
const std::string& Banner = expected_texts::VestraBanner;

// Lines 2 to 11 of page 1.
const std::vector<std::string>& PageOneFixedLines = expected_texts::VestraPageOneAfterTitle;
// Held to exactly twenty lines by the indexing in ExpectHelpText: at() throws if the list is
// shorter, and further entries would go unchecked.
const std::vector<std::string>& PageTwo = expected_texts::VestraPageTwo;

// A text cell as a little-endian word: the low byte is the character, 20h for a space, and the
// high byte the attribute, 07h for light grey on black.
constexpr uint16_t Blank = 0x0720;
// Differs from Blank in both bytes, so a cell whose character or attribute alone was cleared still
// does not count as blank.
constexpr uint16_t Scribble = 0x1E58;

// Four different values, none of them zero, so that a removed, added or swapped entry shows.
constexpr uint16_t Seed[4] = {0x1111, 0x2222, 0x3333, 0x4444};

// Must run before the program. These writes may not appear in the record as low memory stores,
// because ExpectTableAsSeeded demands that the record hold none.
void SeedTable(sim::Machine& machine) {
  for (int i = 0; i < 4; ++i) machine.physWriteWord(addresses::SerialPortTable + 2 * i, Seed[i]);
}

// Checks the table twice over: the words themselves, and the record of stores. A store that put
// the same value back would pass the first check and fail the second.
void ExpectTableAsSeeded(const sim::Machine& machine) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(machine.physReadWord(addresses::SerialPortTable + 2 * i), Seed[i]) << "COM" << i + 1;
  }
  EXPECT_EQ(machine.record().count(sim::Event::Kind::LowMemoryWrite), 0u);
}

// What the machine saw, coarsely and in order: "out" for a write to standard
// output, "clear" for a blanking call, "poll" for a keyboard poll, "end".
std::vector<std::string> Road(const sim::Machine& machine) {
  // Interrupts outside the three matched below leave no mark, so the cursor calls of INT 10h
  // AH=02h are absent here and have a test of their own.
  std::vector<std::string> road;
  for (const sim::Event& event : machine.record().events()) {
    if (event.kind == sim::Event::Kind::StandardOutput) road.push_back("out");
    if (event.kind != sim::Event::Kind::Interrupt) continue;
    if (event.vector == 0x10 && event.in.ah == 0x06) road.push_back("clear");
    // DL is not looked at here, although this DOS function also prints a character when DL is not
    // FFh. HelpKeys checks DL for that reason.
    if (event.vector == 0x21 && event.in.ah == 0x06) road.push_back("poll");
    if (event.vector == 0x21 && event.in.ah == 0x4C) road.push_back("end");
  }
  return road;
}

// A line costs two writes, its text and its line end, and an empty line makes both as well. With
// one poll the road has 2 + 1 + 22 + 1 + 1 + 40 + 1 = 68 steps. The polls stand in one unbroken
// run, so output between two polls would fail the comparison.
std::vector<std::string> ExpectedRoad(size_t polls) {
  std::vector<std::string> road(2, "out");          // the banner and its line end
  road.push_back("clear");
  road.insert(road.end(), 22, "out");               // page 1: eleven lines
  road.insert(road.end(), polls, "poll");
  road.push_back("clear");
  road.insert(road.end(), 40, "out");               // page 2: twenty lines
  road.push_back("end");
  return road;
}

// Checks the help text: the banner, page 1 and page 2, nothing before, between or after.
void ExpectHelpText(const std::string& bytes) {
  // Guards the subtraction below, which would wrap on a shorter string and make substr throw. A
  // failed ASSERT leaves this function only; the calling test goes on with its other checks.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "the last line has no line end";
  std::vector<std::string> lines = SplitLines(bytes);
  ASSERT_EQ(lines.size(), 32u) << "banner, eleven lines of page 1 and twenty of page 2";
  EXPECT_EQ(lines[0], Banner);

  // The title is the one line not compared word for word: it must contain 1.0 and, in any mix of
  // case, the program's name.
  const std::string& title = lines[1];
  EXPECT_FALSE(title.empty());
  EXPECT_NE(title.find("1.0"), std::string::npos) << "the title names no version 1.0: " << title;
  std::string upperTitle;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char above 7Fh can be.
  for (char c : title) upperTitle += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(upperTitle.find("VESTRA"), std::string::npos) << "the title does not name the program: " << title;
  for (size_t i = 0; i < PageOneFixedLines.size(); ++i) {
    EXPECT_EQ(lines[2 + i], PageOneFixedLines[i]) << "page 1, line " << i + 2;
  }

  // Page 2 word for word, and in the shape its terms keep: blank lines between
  // the paragraphs, every line within 71 columns, the disclaimer in capitals.
  for (size_t n = 1; n <= 20; ++n) {
    const std::string& line = lines[11 + n];
    EXPECT_EQ(line, PageTwo.at(n - 1)) << "page 2, line " << n;
    // These shape checks look redundant after the comparison above, but they also bind the
    // expected text: changing it and the program together still has to keep the blank lines, the
    // width and the capitals.
    bool empty = n == 5 || n == 9 || n == 13 || n == 15;
    if (empty) {
      EXPECT_EQ(line, "") << "page 2, line " << n;
      continue;
    }
    EXPECT_FALSE(line.empty()) << "page 2, line " << n;
    EXPECT_LE(line.size(), 71u) << "page 2, line " << n << ": " << line;
    // The loop variable is unsigned so that bytes from 80h up compare as large values and fail the
    // upper bound.
    for (unsigned char c : line) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "page 2, line " << n << " holds byte " << int(c);
    }
    if (n >= 16) {
      // Without this a line of digits or punctuation would pass as capitals, since it has no small
      // letter either.
      bool hasLetter = false;
      for (unsigned char c : line) {
        EXPECT_FALSE(c >= 'a' && c <= 'z') << "page 2, line " << n << " is not in capitals: " << line;
        hasLetter = hasLetter || (c >= 'A' && c <= 'Z');
      }
      EXPECT_TRUE(hasLetter) << "page 2, line " << n;
    }
  }
}

// --- Every tail with a question mark ------------------------------------------------

struct HelpTailCase {
  const char* name;
  std::string tail;
};

// Runs one test per row of kHelpTails, each on a machine of its own.
class HelpTails : public testing::TestWithParam<HelpTailCase> {};

// Two keys are typed so that both mistakes show: a program that reads a second key leaves none
// waiting, and one that reads none leaves two. The search for "added" and "removed" covers the
// help text too, so neither word may enter it.
TEST_P(HelpTails, ShowsBothPagesAroundOneKeyAndLeavesTheTable) {
  const HelpTailCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  SeedTable(machine);
  machine.standardInput().typeKey('x');
  machine.standardInput().typeKey('y');
  hosted::Outcome outcome = RunVestra(machine, c.tail);

  ExpectHelpText(machine.standardOutput().bytes());
  for (const std::string& line : SplitLines(machine.standardOutput().bytes())) {
    EXPECT_EQ(line.find("added"), std::string::npos) << "a switch acted: " << line;
    EXPECT_EQ(line.find("removed"), std::string::npos) << "a switch acted: " << line;
  }
  EXPECT_EQ(Road(machine), ExpectedRoad(1));
  EXPECT_EQ(machine.standardInput().consumed(), 1u);
  EXPECT_EQ(machine.standardInput().waiting(), 1u) << "the second key belongs to whatever runs next";
  ExpectTableAsSeeded(machine);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// The rows with switches matter most: the question mark must win wherever it stands, before,
// between or after them, and the seeded table must survive.
const HelpTailCase kHelpTails[] = {
    {"QuestionMarkAlone", " ?"},
    {"AfterASlash", " /?"},
    {"AfterASwitch", " /1 ?"},
    {"BetweenSwitches", " /1?/2"},
    {"BeforeSwitches", " ? /R1 /R2 /R3 /R4"},
    {"StuckToALowerCaseSwitch", " /r4?"},
    {"TwoOfThem", " ??"},
    {"AtTheEndOfWords", " what is this?"},
    {"WithoutTheLeadingBlank", "?"},
};

INSTANTIATE_TEST_SUITE_P(Tails, HelpTails, testing::ValuesIn(kHelpTails), CaseName<HelpTailCase>);

// --- The key between the pages --------------------------------------------------------

struct KeyCase {
  const char* name;
  // Run on the machine's standard input before the program starts, to type, delay or redirect what
  // it will read.
  std::function<void(sim::StandardInput&)> input;
  size_t polls;      // INT 21h AH=06h calls
  size_t consumed;   // bytes taken out of standard input
  size_t waiting;    // bytes left in it
};

class HelpKeys : public testing::TestWithParam<KeyCase> {};

// Polls and bytes are counted apart because they can differ: a poll that finds no key takes no
// byte.
TEST_P(HelpKeys, TheFirstKeyEndsTheWaitAndPageTwoFollowsWithoutAnother) {
  const KeyCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  c.input(machine.standardInput());
  hosted::Outcome outcome = RunVestra(machine, " /?");

  EXPECT_EQ(Road(machine), ExpectedRoad(c.polls));
  // DL=FFh makes this DOS call ask for input without waiting; any other value would print that
  // character.
  for (const sim::Event& poll : program_runner::Calls(machine, 0x21, 0x06)) EXPECT_EQ(poll.in.dl, 0xFF);
  EXPECT_EQ(machine.standardInput().consumed(), c.consumed);
  EXPECT_EQ(machine.standardInput().waiting(), c.waiting);
  ExpectHelpText(machine.standardOutput().bytes());
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// An extended key arrives as two bytes, a zero and then its scan code, and both must be taken. For
// the function key and 'z' that is three bytes: two polls, two consumed, one left. Stopping after
// the zero would leave 3Bh behind, to be read later as a semicolon. With keys held for five polls
// the sixth gets the key: six polls, one byte.
const KeyCase kKeys[] = {
    {"ALetter", [](sim::StandardInput& in) { in.typeKey('q'); }, 1, 1, 0},
    {"ALetterAndMoreKeys", [](sim::StandardInput& in) { in.typeText("abc"); }, 1, 1, 2},
    {"FunctionKeyCountsAsOneKey",
     [](sim::StandardInput& in) { in.typeExtendedKey(0x3B); in.typeKey('z'); }, 2, 2, 1},
    {"CursorKeyCountsAsOneKey",
     [](sim::StandardInput& in) { in.typeExtendedKey(0x50); in.typeExtendedKey(0x48); }, 2, 2, 2},
    {"CtrlCIsJustAKey", [](sim::StandardInput& in) { in.typeKey(0x03); }, 1, 1, 0},
    {"EnterKey", [](sim::StandardInput& in) { in.typeKey(0x0D); }, 1, 1, 0},
    {"KeyTypedAfterAWhile", [](sim::StandardInput& in) { in.typeKey('k'); in.holdKeysFor(5); }, 6, 1, 0},
    {"RedirectedInputGivesItsFirstByte", [](sim::StandardInput& in) { in.redirect("ab"); }, 1, 1, 1},
    // The machine answers an end-of-file byte there, which ends the wait at once.
    {"RedirectedInputAtItsEnd", [](sim::StandardInput& in) { in.redirect(""); }, 1, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Keys, HelpKeys, testing::ValuesIn(kKeys), CaseName<KeyCase>);

// --- The screen -----------------------------------------------------------------------

TEST(VestraHelp, BothClearsBlankTheWholeScreenInLightGreyAndHomeTheCursor) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardInput().typeKey(' ');
  hosted::Outcome outcome = RunVestra(machine, " ?");
  std::vector<sim::Event> clears = program_runner::Calls(machine, 0x10, 0x06);
  ASSERT_EQ(clears.size(), 2u);
  for (const sim::Event& clear : clears) {
    // AL=0 blanks the whole window instead of scrolling it by some lines. The corners are
    // zero-based, so 24 and 79 take in all 25 rows and 80 columns.
    EXPECT_EQ(clear.in.al, 0);
    EXPECT_EQ(clear.in.bh, 0x07);
    EXPECT_EQ(clear.in.cx, 0x0000);
    EXPECT_EQ(clear.in.dh, 24);
    EXPECT_EQ(clear.in.dl, 79);
  }
  // Blanking a window does not move the cursor, so each clear needs its own call to bring it home.
  std::vector<sim::Event> homes = program_runner::Calls(machine, 0x10, 0x02);
  ASSERT_EQ(homes.size(), 2u);
  for (const sim::Event& home : homes) {
    EXPECT_EQ(home.in.bh, 0);
    EXPECT_EQ(home.in.dx, 0x0000);
  }
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(VestraHelp, OnTheConsolePageTwoIsLeftAloneOnTheScreen) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardInput().typeKey('x');
  hosted::Outcome outcome = RunVestra(machine, " ?");
  std::vector<std::string> lines = SplitLines(machine.standardOutput().bytes());
  ASSERT_EQ(lines.size(), 32u);
  // Page 2 was printed from the top-left corner of a blank screen: the banner
  // and page 1 are gone.
  for (int row = 0; row < 25; ++row) {
    // Rows 0 to 19 show page 2, from lines[12] to lines[31]; rows 20 to 24 must be blank. Padding
    // to 80 makes the comparison cover the rest of each row.
    std::string expected = row < 20 ? lines[12 + row] : "";
    expected.resize(80, ' ');
    std::string shown;
    bool greyOnBlack = true;
    for (int col = 0; col < 80; ++col) {
      shown += static_cast<char>(machine.physReadByte(addresses::ColourPage0 + 2 * (row * 80 + col)));
      greyOnBlack = greyOnBlack && machine.physReadByte(addresses::ColourPage0 + 2 * (row * 80 + col) + 1) == 0x07;
    }
    EXPECT_EQ(shown, expected) << "row " << row;
    EXPECT_TRUE(greyOnBlack) << "row " << row;
  }
  // The cursor word holds the column in its low byte and the row in its high byte. Twenty lines
  // with their line ends, begun at row 0, leave it at row 20, column 0.
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0 + 1), 20);
  EXPECT_EQ(machine.physReadByte(addresses::CursorOfPage0), 0);
  EXPECT_EQ(outcome.exitCode, 0);
}

TEST(VestraHelp, RedirectedOutputGetsBothPagesWhileTheScreenIsStillClearedTwiceAndAKeyAwaited) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  // Fills all 25 x 80 = 2000 cells first, so that blanks found afterwards come from the clears.
  // Text that leaked to the screen after the last clear would lower the count.
  for (uint32_t cell = 0; cell < 2000; ++cell) machine.physWriteWord(addresses::ColourPage0 + 2 * cell, Scribble);
  machine.standardInput().typeKey('x');
  hosted::Outcome outcome = RunVestra(machine, " /?");

  ExpectHelpText(machine.standardOutput().bytes());
  EXPECT_EQ(Road(machine), ExpectedRoad(1));
  size_t blanks = 0;
  for (uint32_t cell = 0; cell < 2000; ++cell)
    blanks += machine.physReadWord(addresses::ColourPage0 + 2 * cell) == Blank;
  EXPECT_EQ(blanks, 2000u);
  EXPECT_EQ(machine.standardInput().consumed(), 1u);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(VestraHelp, AClosedOutputStillClearsTwiceWaitsForAKeyAndEnds) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().closeHandle();
  SeedTable(machine);
  machine.standardInput().typeKey('x');
  hosted::Outcome outcome = RunVestra(machine, " /1 ?");
  // Nothing arrives, yet the road below still expects every write: a failed write must not cut the
  // run short or skip the key.
  EXPECT_EQ(machine.standardOutput().bytes(), "");
  EXPECT_EQ(Road(machine), ExpectedRoad(1));
  ExpectTableAsSeeded(machine);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(VestraHelp, AFullDiskKeepsWhatFitsAndTheRoadIsTheSame) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  machine.standardOutput().limitTo(100);
  machine.standardInput().typeKey('x');
  hosted::Outcome outcome = RunVestra(machine, " ?");
  // The limit of 100 bytes falls behind the banner's line, so that line must be whole and the cut
  // comes later.
  std::string expectedStart = Banner + "\r\n";
  ASSERT_EQ(machine.standardOutput().bytes().size(), 100u);
  EXPECT_EQ(machine.standardOutput().bytes().substr(0, expectedStart.size()), expectedStart);
  EXPECT_EQ(Road(machine), ExpectedRoad(1));
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(VestraHelp, TheTextIsTheSameOnEveryRun) {
  std::string first;
  // The first run is checked against the expected text and the second against the first, with
  // switches added that must make no difference.
  for (const char* tail : {" ?", " /3 /4 ?"}) {
    sim::Machine machine(sim::machines::MonochromeDisplayAdapter());
    machine.standardOutput().redirect();
    machine.standardInput().typeExtendedKey(0x3B);
    RunVestra(machine, tail);
    if (first.empty()) {
      first = machine.standardOutput().bytes();
      ExpectHelpText(first);
    } else {
      EXPECT_EQ(machine.standardOutput().bytes(), first) << "tail " << tail;
    }
    EXPECT_EQ(machine.unexpectedCalls(), 0u);
  }
}

}  // namespace
