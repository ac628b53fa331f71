// The pieces of the terminal front end on their own: colours, characters,
// the screen mirror's escape sequences, the real-time tick count, and the
// front end on a simulated PC with a recording terminal and a fake clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/pc.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "terminal/attribute.h"
#include "terminal/cp437.h"
#include "terminal/front_end.h"
#include "terminal/keyboard.h"
#include "terminal/screen_mirror.h"
#include "terminal/tick_clock.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using terminal::TerminalSize;
using terminal::TextPage;

// --- Colours ----------------------------------------------------------------

struct AttributeCase {
  const char* name;
  uint8_t attribute;
  const char* sequence;
};

class Attributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, BecomeTheTerminalsSixteenColoursAndBlink) {
  EXPECT_EQ(terminal::GraphicRendition(GetParam().attribute), GetParam().sequence);
}

INSTANTIATE_TEST_SUITE_P(Table, Attributes,
                         ::testing::Values(AttributeCase{"LightGreyOnBlack", 0x07, "\x1b[0;37;40m"},
                                           AttributeCase{"BrightRed", 0x0C, "\x1b[0;91;40m"},
                                           AttributeCase{"BrightBlue", 0x09, "\x1b[0;94;40m"},
                                           AttributeCase{"BrightGreen", 0x0A, "\x1b[0;92;40m"},
                                           AttributeCase{"Yellow", 0x0E, "\x1b[0;93;40m"},
                                           AttributeCase{"BrightWhite", 0x0F, "\x1b[0;97;40m"},
                                           AttributeCase{"DarkGrey", 0x08, "\x1b[0;90;40m"},
                                           AttributeCase{"YellowOnBlue", 0x1E, "\x1b[0;93;44m"},
                                           AttributeCase{"CyanOnRed", 0x43, "\x1b[0;36;41m"},
                                           AttributeCase{"BlackOnBrown", 0x60, "\x1b[0;30;43m"},
                                           AttributeCase{"BlackOnLightGrey", 0x70, "\x1b[0;30;47m"},
                                           AttributeCase{"BlinkingBrightRed", 0x8C, "\x1b[0;91;40;5m"},
                                           AttributeCase{"BlinkingMagentaOnLightGrey", 0xF5, "\x1b[0;35;47;5m"}),
                         CaseName<AttributeCase>);

// --- Characters -------------------------------------------------------------

struct GlyphCase {
  const char* name;
  uint8_t code;
  const char* utf8;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, AreTheCodePage437Pictures) { EXPECT_EQ(terminal::Cp437ToUtf8(GetParam().code), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(Table, Glyphs,
                         ::testing::Values(GlyphCase{"FullBlock", 0xDB, "\u2588"}, GlyphCase{"Space", 0x20, " "},
                                           GlyphCase{"NulShowsAsASpace", 0x00, " "}, GlyphCase{"LetterA", 'A', "A"},
                                           GlyphCase{"Tilde", '~', "~"}, GlyphCase{"SmilingFace", 0x01, "\u263A"},
                                           GlyphCase{"Bullet", 0x07, "\u2022"}, GlyphCase{"House", 0x7F, "\u2302"},
                                           GlyphCase{"CapitalCCedilla", 0x80, "\u00C7"},
                                           GlyphCase{"LightShade", 0xB0, "\u2591"},
                                           GlyphCase{"LightHorizontalLine", 0xC4, "\u2500"},
                                           GlyphCase{"DoubleHorizontalLine", 0xCD, "\u2550"},
                                           GlyphCase{"LowerHalfBlock", 0xDC, "\u2584"},
                                           GlyphCase{"UpperHalfBlock", 0xDF, "\u2580"},
                                           GlyphCase{"SharpS", 0xE1, "\u00DF"},
                                           GlyphCase{"BlackSquare", 0xFE, "\u25A0"},
                                           GlyphCase{"NoBreakSpace", 0xFF, "\u00A0"}),
                         CaseName<GlyphCase>);

// --- The screen mirror ------------------------------------------------------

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
  terminal::ScreenMirror mirror;
  EXPECT_EQ(mirror.update(page.page(1, 3), TerminalSize{25, 80}),
            "\x1b[0;37;40m\x1b[2J\x1b[H"
            "\x1b[?25l\x1b[1;2H\x1b[0;91;40m\u2588\u2588"
            "\x1b[2;4H\x1b[?25h");
}

TEST(ScreenMirror, LaterUpdatesSendOnlyChangedCellsAndCursorMoves) {
  SmallPage page;
  terminal::ScreenMirror mirror;
  mirror.update(page.page(), TerminalSize{25, 80});
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{25, 80}), "");
  page.set(1, 0, 'h', 0x1E);
  page.set(1, 1, 'i', 0x1E);
  page.set(1, 3, '!', 0x07);
  EXPECT_EQ(mirror.update(page.page(1, 2), TerminalSize{25, 80}),
            "\x1b[?25l\x1b[2;1H\x1b[0;93;44mhi\x1b[2;4H\x1b[0;37;40m!\x1b[2;3H\x1b[?25h");
  EXPECT_EQ(mirror.update(page.page(0, 0), TerminalSize{25, 80}), "\x1b[1;1H");
}

TEST(ScreenMirror, ASmallerTerminalGetsWhatFitsAndTheCursorStaysOnIt) {
  SmallPage page;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) page.set(row, column, 'a' + row * 4 + column, 0x0F);
  terminal::ScreenMirror mirror;
  EXPECT_EQ(mirror.update(page.page(1, 3), TerminalSize{1, 3}),
            "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[?25l\x1b[1;1H\x1b[0;97;40mabc\x1b[1;3H\x1b[?25h");
}

TEST(ScreenMirror, AResizedOrForgottenTerminalIsClearedAndDrawnAgain) {
  SmallPage page;
  page.set(0, 0, 'x', 0x0C);
  terminal::ScreenMirror mirror;
  mirror.update(page.page(), TerminalSize{25, 80});
  const std::string redraw = "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[?25l\x1b[1;1H\x1b[0;91;40mx\x1b[1;1H\x1b[?25h";
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{30, 100}), redraw);
  mirror.forget();
  EXPECT_EQ(mirror.update(page.page(), TerminalSize{30, 100}), redraw);
}

// --- The tick count on the real clock ---------------------------------------

struct TickCase {
  const char* name;
  uint64_t microseconds;
  uint32_t ticks;
};

class TicksAfterMidnight : public ::testing::TestWithParam<TickCase> {};

TEST_P(TicksAfterMidnight, CountEighteenPointTwoAsecond) {
  EXPECT_EQ(terminal::TicksAfterMidnight(GetParam().microseconds), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Table, TicksAfterMidnight,
                         ::testing::Values(TickCase{"Midnight", 0, 0}, TickCase{"JustBeforeTheFirstTick", 54'925, 0},
                                           TickCase{"FirstTick", 54'926, 1}, TickCase{"OneSecond", 1'000'000, 18},
                                           TickCase{"TenSeconds", 10'000'000, 182},
                                           TickCase{"OneHour", 3'600'000'000, 65543},
                                           TickCase{"Noon", 43'200'000'000, 786521},
                                           TickCase{"JustBeforeMidnight", 86'399'990'000, 1573039},
                                           TickCase{"MidnightOfTheNextDay", 86'400'000'000, 0}),
                         CaseName<TickCase>);

TEST(TickStartsAt, IsTheFirstMicrosecondOfTheTick) {
  EXPECT_EQ(terminal::TickStartsAt(0), 0u);
  EXPECT_EQ(terminal::TickStartsAt(1), 54'926u);
  EXPECT_EQ(terminal::TickStartsAt(18), 988'658u);
  EXPECT_EQ(terminal::TickStartsAt(65543), 3'599'975'568u);
}

// A clock that moves only when slept on, and remembers each sleep.
class FakeTime : public terminal::TimeSource {
 public:
  explicit FakeTime(uint64_t start) : now(start) {}
  uint64_t microsecondsAfterMidnight() override { return now; }
  void sleepFor(uint64_t microseconds) override {
    sleeps.push_back(microseconds);
    now += microseconds;
  }
  uint64_t now;
  std::vector<uint64_t> sleeps;
};

TEST(TickClock, ReadsFreelyAFewTimesThenSleepsUntilTheNextTick) {
  FakeTime time(1'000'000);  // tick 18, which began at 988,658 us
  terminal::TickClock clock(time);
  for (int read = 1; read <= terminal::TickClock::ReadsBeforeSleeping; ++read) {
    EXPECT_EQ(clock.read(), 18u) << "read " << read;
  }
  EXPECT_TRUE(time.sleeps.empty());
  EXPECT_EQ(clock.read(), 19u);
  ASSERT_EQ(time.sleeps.size(), 1u);
  EXPECT_EQ(time.sleeps[0], 1'043'583u - 1'000'000u);  // tick 19 begins at 1,043,583 us
}

TEST(TickClock, APauseOfNineTicksSleepsNineTimesAndTakesNineTicks) {
  // The way the tick pause reads: note the count, then read until it differs.
  FakeTime time(1'000'000);
  terminal::TickClock clock(time);
  for (int tick = 0; tick < 9; ++tick) {
    uint32_t noted = clock.read();
    while (clock.read() == noted) {
    }
  }
  EXPECT_EQ(time.sleeps.size(), 9u);
  EXPECT_EQ(terminal::TicksAfterMidnight(time.now), 27u);
}

TEST(TickClock, GoesBackToZeroAtMidnightAndSaysSo) {
  FakeTime time(86'399'950'000);  // the day's last tick
  terminal::TickClock clock(time);
  uint32_t last = clock.read();
  EXPECT_EQ(last, 1573039u);
  EXPECT_FALSE(clock.passedMidnight());
  uint32_t next = last;
  while (next == last) next = clock.read();
  EXPECT_EQ(next, 0u);
  EXPECT_TRUE(clock.passedMidnight());
  EXPECT_EQ(time.now % terminal::MicrosecondsPerDay, 0u);
}

// --- The front end on a simulated PC ----------------------------------------

class RecordingTerminal : public terminal::Display {
 public:
  void send(std::string_view bytes) override { received += bytes; }
  TerminalSize size() override { return TerminalSize{25, 80}; }
  void claim() override { claimed = true; }
  std::string received;
  bool claimed = false;
};

class FrontEndOnAVga : public ::testing::Test {
 protected:
  FrontEndOnAVga()
      : machine(sim::machines::VgaAnalogColour()), time(1'000'000),
        frontEnd(machine, &screen, true, time, [this](const char* data, size_t length) { output.append(data, length); }) {}

  void print(const std::string& text) {
    uint32_t address = sim::Machine::linear(machine.programDataSegment(), 0);
    for (size_t i = 0; i < text.size(); ++i) machine.poke(address + i, static_cast<uint8_t>(text[i]));
    sim::Registers r{};
    r.setAh(pc::WriteHandle);
    r.bx = pc::StandardOutputHandle;
    r.cx = static_cast<uint16_t>(text.size());
    r.ds = machine.programDataSegment();
    r.dx = 0;
    machine.interrupt(pc::DosService, r);
  }
  void clearScreen() {
    sim::Registers r{};
    r.setAh(pc::ScrollWindowUp);
    r.setBh(0x07);
    r.dx = 0x184F;
    machine.interrupt(pc::VideoService, r);
  }
  void bell() {
    sim::Registers r{};
    r.setAh(pc::TeletypeOutput);
    r.setAl(pc::Bell);
    machine.interrupt(pc::VideoService, r);
  }

  sim::Machine machine;
  FakeTime time;
  RecordingTerminal screen;
  std::string output;
  terminal::FrontEnd frontEnd;
};

TEST_F(FrontEndOnAVga, OutputBeforeAnyScreenChangeFlowsOntoTheTerminalUntouched) {
  print("COM3 added\r\n");
  bell();
  EXPECT_EQ(output, "COM3 added\r\n");
  EXPECT_EQ(screen.received, "\a");  // the bell, and not a single drawn cell
  EXPECT_FALSE(frontEnd.ownsScreen());
  EXPECT_EQ(machine.peek(machine.pageAddress(0)), ' ');  // the simulated console did not draw it
}

TEST_F(FrontEndOnAVga, AfterAClearTheSimulatedConsoleDrawsTheOutputOnce) {
  print("before\r\n");
  clearScreen();
  EXPECT_TRUE(screen.claimed);
  EXPECT_EQ(screen.received, "\x1b[0;37;40m\x1b[2J\x1b[H");
  print("Hi\r\n");
  EXPECT_EQ(output, "before\r\n");  // not a second time as raw bytes
  bell();
  EXPECT_EQ(screen.received,
            "\x1b[0;37;40m\x1b[2J\x1b[H"
            "\x1b[?25l\x1b[1;1H\x1b[0;37;40mHi\x1b[2;1H\x1b[?25h\a");
}

TEST_F(FrontEndOnAVga, VideoWritesReachTheTerminalBeforeTheBell) {
  machine.write(pc::ColourVideoSegment, 0, 0xDB);
  machine.write(pc::ColourVideoSegment, 1, 0x0C);
  bell();
  EXPECT_EQ(screen.received,
            "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[?25l\x1b[1;1H\x1b[0;91;40m\u2588\x1b[1;1H\x1b[?25h\a");
}

TEST_F(FrontEndOnAVga, TheTickCountFollowsTheClockFromMidnight) {
  EXPECT_EQ(machine.ticks(), 18u);  // 1 s after midnight
  time.now = 10'000'000;
  EXPECT_EQ(machine.read(pc::BiosDataSegment, pc::TimerTicks), 182u);
  EXPECT_EQ(machine.ticks(), 182u);
}

// --- Keys from a terminal ---------------------------------------------------

struct KeyCase {
  const char* name;
  std::string typed;
  std::vector<int> keys;  // what the program's polls get, in order
};

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, ArriveAsThePcKeyboardGivesThem) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], GetParam().typed.data(), GetParam().typed.size()),
            static_cast<ssize_t>(GetParam().typed.size()));
  terminal::Keyboard keyboard(pipeEnds[0], /*fromTerminal=*/true);
  std::vector<int> got;
  for (size_t i = 0; i < GetParam().keys.size(); ++i) got.push_back(keyboard.next());
  EXPECT_EQ(got, GetParam().keys);
  // Nothing of the sequence is left over.
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalKeys,
    ::testing::Values(
        KeyCase{"Letter", "x", {'x'}},
        KeyCase{"CtrlC", "\x03", {0x03}},
        KeyCase{"CursorUp", "\x1b[A", {0x00, 0x48}},
        KeyCase{"CursorLeftApplicationMode", "\x1bOD", {0x00, 0x4B}},
        KeyCase{"F1", "\x1bOP", {0x00, 0x3B}},
        KeyCase{"F5", "\x1b[15~", {0x00, 0x3F}},
        KeyCase{"F12", "\x1b[24~", {0x00, 0x86}},
        KeyCase{"Delete", "\x1b[3~", {0x00, 0x53}},
        KeyCase{"PageDown", "\x1b[6~", {0x00, 0x51}},
        KeyCase{"EscapeAlone", "\x1b", {0x1B}},
        KeyCase{"EscapeThenLetter", "\x1bq", {0x1B, 'q'}},
        KeyCase{"UnknownSequenceIsEscapeAndIsTakenWhole", "\x1b[99;5~", {0x1B}},
        KeyCase{"TwoKeysInARow", "\x1b[B" "a", {0x00, 0x50, 'a'}}),
    CaseName<KeyCase>);

TEST(RedirectedKeys, EscapeBytesStayAsTheyAre) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "\x1b[A", 3), 3);
  close(pipeEnds[1]);
  terminal::Keyboard keyboard(pipeEnds[0], /*fromTerminal=*/false);
  EXPECT_EQ(keyboard.next(), 0x1B);
  EXPECT_EQ(keyboard.next(), '[');
  EXPECT_EQ(keyboard.next(), 'A');
  EXPECT_EQ(keyboard.next(), sim::StandardInput::EndOfInput);
  close(pipeEnds[0]);
}

}  // namespace
