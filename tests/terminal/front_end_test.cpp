// The pieces of the terminal front end on their own: colours, characters,
// the screen mirror's escape sequences, the real-time tick count, and the
// front end on a simulated PC with a recording terminal and a fake clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "terminal/cp437.h"
#include "terminal/front_end.h"
#include "terminal/keyboard.h"
#include "terminal/screen_mirror.h"
#include "terminal/terminal_controls.h"
#include "terminal/terminfo.h"
#include "terminal/tick_clock.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using terminal::TerminalSize;
using terminal::TextPage;

// --- Terminals, as their terminfo entries describe them ---------------------

// An ANSI terminal of 16 colours whose clearing paints the colours set (bce),
// with the capabilities xterm-256color has for these.
terminal::TerminalDescription SixteenColourAnsi() {
  terminal::TerminalDescription d;
  d.found = true;
  d.clearScreen = "\x1b[H\x1b[2J";
  d.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  d.normal = "\x1b[0m";
  d.foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  d.background = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  d.bold = "\x1b[1m";
  d.blink = "\x1b[5m";
  d.hideCursor = "\x1b[?25l";
  d.showCursor = "\x1b[?25h";
  d.audibleBell = "\a";
  d.colours = 16;
  d.backColourErase = true;
  return d;
}

// The same with 8 colours, as xterm's own entry has it.
terminal::TerminalDescription EightColourAnsi() {
  terminal::TerminalDescription d = SixteenColourAnsi();
  d.foreground = "\x1b[3%p1%dm";
  d.background = "\x1b[4%p1%dm";
  d.colours = 8;
  return d;
}

// Clearing leaves the terminal's own colours (no bce), as tmux-256color says.
terminal::TerminalDescription SixteenColourAnsiWithoutBackColourErase() {
  terminal::TerminalDescription d = SixteenColourAnsi();
  d.backColourErase = false;
  return d;
}

// Cursor addressing and no colour, as a VT100.
terminal::TerminalDescription MonochromeAnsi() {
  terminal::TerminalDescription d = SixteenColourAnsi();
  d.foreground = d.background = "";
  d.colours = 0;
  d.backColourErase = false;
  return d;
}

// Black on grey and the like: the renditions on each terminal.
const std::string Grey = "\x1b[0m\x1b[37m\x1b[40m";
const std::string BrightRed = "\x1b[0m\x1b[91m\x1b[40m";
const std::string Clear = "\x1b[H\x1b[2J";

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

// What the installed terminfo database says of a few terminal types, and
// what the commands make of it.
struct TerminfoCase {
  const char* name;
  const char* type;
  bool drawsScreen;
  bool clearPaintsColours;
  const char* brightRedOnBlack;  // rendition of 0Ch
  const char* moveToRow3Column4;
  const char* bell;
};

class TerminfoEntries : public ::testing::TestWithParam<TerminfoCase> {};

TEST_P(TerminfoEntries, DecideWhatIsSent) {
  terminal::TerminalControls controls(terminal::LoadTerminfo(GetParam().type, -1));
  EXPECT_EQ(controls.drawsScreen(), GetParam().drawsScreen);
  EXPECT_EQ(controls.clearPaintsColours(), GetParam().clearPaintsColours);
  EXPECT_EQ(controls.rendition(0x0C), GetParam().brightRedOnBlack);
  if (controls.drawsScreen()) {
    EXPECT_EQ(controls.moveTo(2, 3), GetParam().moveToRow3Column4);
  }
  EXPECT_EQ(controls.bell(), GetParam().bell);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TerminfoEntries,
    ::testing::Values(
        TerminfoCase{"Xterm256Color", "xterm-256color", true, true, "\x1b(B\x1b[m\x1b[91m\x1b[40m", "\x1b[3;4H", "\a"},
        TerminfoCase{"Xterm", "xterm", true, true, "\x1b(B\x1b[m\x1b[1m\x1b[31m\x1b[40m", "\x1b[3;4H", "\a"},
        TerminfoCase{"Tmux256Color", "tmux-256color", true, false, "\x1b[m\x0f\x1b[91m\x1b[40m", "\x1b[3;4H", "\a"},
        TerminfoCase{"Linux", "linux", true, true, "\x1b[m\x0f\x1b[1m\x1b[31m\x1b[40m", "\x1b[3;4H", "\a"},
        // Cursor addressing without colour; its padding ($<5>) left out.
        TerminfoCase{"Vt100", "vt100", true, false, "", "\x1b[3;4H", "\a"},
        // Cursor addressing of another form: row and column as characters.
        TerminfoCase{"Vt52", "vt52", true, false, "", "\x1bY\"#", "\a"},
        // Neither: nothing but the bell.
        TerminfoCase{"Dumb", "dumb", false, false, "", "", "\a"},
        TerminfoCase{"NoSuchTerminal", "no-such-terminal", false, false, "", "", "\a"}),
    CaseName<TerminfoCase>);

TEST(TerminfoEntries, TermUnsetDescribesNoTerminal) {
  const char* term = std::getenv("TERM");
  std::string saved = term ? term : "";
  unsetenv("TERM");
  terminal::TerminalDescription description = terminal::LoadTerminfo(nullptr, -1);
  if (term) setenv("TERM", saved.c_str(), 1);
  EXPECT_FALSE(description.found);
  terminal::TerminalControls controls(description);
  EXPECT_FALSE(controls.drawsScreen());
  EXPECT_FALSE(controls.hasColour());
  EXPECT_EQ(controls.bell(), "\a");
}

// --- Characters -------------------------------------------------------------

struct GlyphCase {
  const char* name;
  uint8_t code;
  const char* utf8;
};

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, AreTheCodePage437Pictures) { EXPECT_EQ(terminal::Cp437ToUtf8(GetParam().code), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(Table, Glyphs,
                         ::testing::Values(GlyphCase{"FullBlock", 0xDB, "\u2588"}, GlyphCase{"Space", 0x20, " "}, GlyphCase{"Nul", 0x00, " "},
                                           GlyphCase{"LetterA", 'A', "A"}, GlyphCase{"Tilde", '~', "~"}, GlyphCase{"SmilingFace", 0x01, "\u263A"},
                                           GlyphCase{"Bullet", 0x07, "\u2022"}, GlyphCase{"House", 0x7F, "\u2302"},
                                           GlyphCase{"CapitalCCedilla", 0x80, "\u00C7"}, GlyphCase{"LightShade", 0xB0, "\u2591"},
                                           GlyphCase{"HorizontalLine", 0xC4, "\u2500"}, GlyphCase{"DoubleHorizontalLine", 0xCD, "\u2550"},
                                           GlyphCase{"LowerHalfBlock", 0xDC, "\u2584"}, GlyphCase{"UpperHalfBlock", 0xDF, "\u2580"},
                                           GlyphCase{"SharpS", 0xE1, "\u00DF"}, GlyphCase{"BlackSquare", 0xFE, "\u25A0"},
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
                         ::testing::Values(TickCase{"Midnight", 0, 0}, TickCase{"JustBeforeTheFirstTick", 54'925, 0}, TickCase{"TheFirstTick", 54'926, 1},
                                           TickCase{"OneSecond", 1'000'000, 18}, TickCase{"TenSeconds", 10'000'000, 182},
                                           TickCase{"OneHour", 3'600'000'000, 65543},
                                           TickCase{"Noon", 43'200'000'000, 786521},
                                           TickCase{"JustBeforeMidnight", 86'399'990'000, 1573039},
                                           TickCase{"MidnightAgain", 86'400'000'000, 0}),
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
  explicit RecordingTerminal(terminal::TerminalDescription description) : controls_(std::move(description)) {}
  void send(std::string_view bytes) override { received += bytes; }
  TerminalSize size() override { return TerminalSize{25, 80}; }
  const terminal::TerminalControls& controls() const override { return controls_; }
  void claim() override { claimed = true; }
  std::string received;
  bool claimed = false;

 private:
  terminal::TerminalControls controls_;
};

// A VGA shown on a terminal of the given description.
class FrontEndOnTerminal : public ::testing::Test {
 protected:
  explicit FrontEndOnTerminal(terminal::TerminalDescription description)
      : machine(sim::machines::VgaAnalogColour()), time(1'000'000), screen(std::move(description)),
        frontEnd(machine, &screen, true, time, [this](const char* data, size_t length) { output.append(data, length); }) {}

  void print(const std::string& text) {
    uint32_t address = sim::Machine::linear(machine.programDataSegment(), 0);
    for (size_t i = 0; i < text.size(); ++i) machine.poke(address + i, static_cast<uint8_t>(text[i]));
    platform::Registers r{};
    r.ah = pc::WriteHandle;
    r.bx = pc::StandardOutputHandle;
    r.cx = static_cast<uint16_t>(text.size());
    r.ds = machine.programDataSegment();
    r.dx = 0;
    machine.interrupt(pc::DosService, r);
  }
  void clearScreen() {
    platform::Registers r{};
    r.ah = pc::ScrollWindowUp;
    r.bh = 0x07;
    r.dx = 0x184F;
    machine.interrupt(pc::VideoService, r);
  }
  void bell() {
    platform::Registers r{};
    r.ah = pc::TeletypeOutput;
    r.al = pc::Bell;
    machine.interrupt(pc::VideoService, r);
  }

  sim::Machine machine;
  FakeTime time;
  RecordingTerminal screen;
  std::string output;
  terminal::FrontEnd frontEnd;
};

class FrontEndOnAVga : public FrontEndOnTerminal {
 protected:
  FrontEndOnAVga() : FrontEndOnTerminal(SixteenColourAnsi()) {}
};

// TERM=dumb: a terminal that rings and cannot place its cursor.
terminal::TerminalDescription Dumb() {
  terminal::TerminalDescription d;
  d.found = true;
  d.audibleBell = "\a";
  return d;
}

class FrontEndOnAVgaWithADumbTerminal : public FrontEndOnTerminal {
 protected:
  FrontEndOnAVgaWithADumbTerminal() : FrontEndOnTerminal(Dumb()) {}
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
  EXPECT_EQ(screen.received, Grey + Clear);
  print("Hi\r\n");
  EXPECT_EQ(output, "before\r\n");  // not a second time as raw bytes
  bell();
  EXPECT_EQ(screen.received, Grey + Clear + "\x1b[?25l\x1b[1;1H" + Grey + "Hi\x1b[2;1H\x1b[?25h\a");
}

TEST_F(FrontEndOnAVga, VideoWritesReachTheTerminalBeforeTheBell) {
  machine.write(pc::ColourVideoSegment, 0, 0xDB);
  machine.write(pc::ColourVideoSegment, 1, 0x0C);
  bell();
  EXPECT_EQ(screen.received, Grey + Clear + "\x1b[?25l\x1b[1;1H" + BrightRed + "\u2588\x1b[1;1H\x1b[?25h\a");
}

TEST_F(FrontEndOnAVga, TheTickCountFollowsTheClockFromMidnight) {
  EXPECT_EQ(machine.ticks(), 18u);  // 1 s after midnight
  time.now = 10'000'000;
  EXPECT_EQ(machine.read(pc::BiosDataSegment, pc::TimerTicks), 182u);
  EXPECT_EQ(machine.ticks(), 182u);
}

TEST_F(FrontEndOnAVgaWithADumbTerminal, GetsTheBellAndTheOutputAndNoScreen) {
  print("before\r\n");
  clearScreen();
  machine.write(pc::ColourVideoSegment, 0, 0xDB);
  machine.write(pc::ColourVideoSegment, 1, 0x0C);
  print("Hi\r\n");
  bell();
  EXPECT_EQ(screen.received, "\a");
  EXPECT_FALSE(screen.claimed);
  EXPECT_FALSE(frontEnd.ownsScreen());
  EXPECT_EQ(output, "before\r\nHi\r\n");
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
        KeyCase{"TwoKeysInARow", "\x1b[B" "a", {0x00, 0x50, 'a'}},
        // Characters of several bytes: one key each, in code page 437.
        KeyCase{"EAcute", "\xc3\xa9", {0x82}},
        KeyCase{"CapitalCCedilla", "\xc3\x87", {0x80}},
        KeyCase{"PoundSign", "\xc2\xa3", {0x9C}},
        KeyCase{"SharpS", "\xc3\x9f", {0xE1}},
        KeyCase{"NoBreakSpace", "\xc2\xa0", {0xFF}},
        KeyCase{"LightShadeOfThreeBytes", "\xe2\x96\x91", {0xB0}},
        KeyCase{"EuroSignIsNotInThePcSet", "\xe2\x82\xac", {'?'}},
        KeyCase{"FourByteCharacter", "\xf0\x9f\x98\x80", {'?'}},
        KeyCase{"SmilingFaceIsNoControlKey", "\xe2\x98\xba", {'?'}},
        KeyCase{"CharactersInARow", "\xc3\xa9" "a" "\xe2\x82\xac" "\xc3\xbc", {0x82, 'a', '?', 0x81}},
        KeyCase{"EscapeThenEAcute", "\x1b\xc3\xa9", {0x1B, 0x82}},
        KeyCase{"StrayContinuationByte", "\xa9" "x", {'?', 'x'}},
        KeyCase{"LeadByteCutShortByAKey", "\xc3" "x", {'?', 'x'}},
        KeyCase{"LeadByteCutShortByAnEscapeSequence", "\xe2\x82\x1b[A", {'?', 0x00, 0x48}},
        KeyCase{"LeadByteAlone", "\xc3", {'?'}}),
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

TEST(RedirectedKeys, CharacterBytesStayAsTheyAre) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "\xc3\xa9", 2), 2);
  close(pipeEnds[1]);
  terminal::Keyboard keyboard(pipeEnds[0], /*fromTerminal=*/false);
  EXPECT_EQ(keyboard.next(), 0xC3);
  EXPECT_EQ(keyboard.next(), 0xA9);
  EXPECT_EQ(keyboard.next(), sim::StandardInput::EndOfInput);
  close(pipeEnds[0]);
}

// A terminal of another session does not raise the signals of its keys.
volatile sig_atomic_t signalsRaised[NSIG];
void noteSignal(int signal) { signalsRaised[signal] = signalsRaised[signal] + 1; }

TEST(TerminalKeys, ThatSignalRaiseTheirSignalsWhenTheTerminalDoesNot) {
  struct sigaction noting {}, oldInterrupt {}, oldQuit {};
  noting.sa_handler = noteSignal;
  sigemptyset(&noting.sa_mask);
  sigaction(SIGINT, &noting, &oldInterrupt);
  sigaction(SIGQUIT, &noting, &oldQuit);
  signalsRaised[SIGINT] = 0;
  signalsRaised[SIGQUIT] = 0;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "a\x03" "b\x1c" "c", 5), 5);
  terminal::Keyboard keyboard(pipeEnds[0], /*fromTerminal=*/true);
  keyboard.raiseSignalsFor(0x03, 0x1C);
  EXPECT_EQ(keyboard.next(), 'a');
  EXPECT_EQ(signalsRaised[SIGINT], 0);
  // The key itself is gone, as a terminal that raises the signal takes it.
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  EXPECT_EQ(signalsRaised[SIGINT], 1);
  EXPECT_EQ(keyboard.next(), 'b');
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  EXPECT_EQ(signalsRaised[SIGQUIT], 1);
  EXPECT_EQ(keyboard.next(), 'c');
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
