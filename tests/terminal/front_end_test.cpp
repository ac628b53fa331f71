// The front end on a simulated PC, with a recording terminal and a fake clock.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/pc.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "terminal/front_end.h"
#include "terminal/screen_terminal.h"
#include "terminal/terminal_controls.h"
#include "tests/terminal/fake_time.h"
#include "tests/terminal/terminal_descriptions.h"

namespace {

using namespace terminal_test;
using terminal::TerminalSize;

class RecordingTerminal : public terminal::ScreenTerminal {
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
    for (size_t i = 0; i < text.size(); ++i) machine.physWriteByte(address + i, static_cast<uint8_t>(text[i]));
    Registers r{};
    r.ah = WriteHandle;
    r.bx = StandardOutputHandle;
    r.cx = static_cast<uint16_t>(text.size());
    r.ds = machine.programDataSegment();
    r.dx = 0;
    machine.interrupt(DosService, r);
  }
  void clearScreen() {
    Registers r{};
    r.ah = ScrollWindowUp;
    r.bh = 0x07;
    r.dx = 0x184F;
    machine.interrupt(VideoService, r);
  }
  void bell() {
    Registers r{};
    r.ah = TeletypeOutput;
    r.al = Bell;
    machine.interrupt(VideoService, r);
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
  EXPECT_EQ(machine.physReadByte(machine.pageAddress(0)), ' ');  // the simulated console did not draw it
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
  machine.programWriteByte(ColourVideoSegment, 0, 0xDB);
  machine.programWriteByte(ColourVideoSegment, 1, 0x0C);
  bell();
  EXPECT_EQ(screen.received, Grey + Clear + "\x1b[?25l\x1b[1;1H" + BrightRed + "\u2588\x1b[1;1H\x1b[?25h\a");
}

TEST_F(FrontEndOnAVga, TheTickCountFollowsTheClockFromMidnight) {
  EXPECT_EQ(machine.programReadByte(BiosDataSegment, TimerTicks), 18u);  // 1 s after midnight
  time.now = 10'000'000;
  EXPECT_EQ(machine.programReadByte(BiosDataSegment, TimerTicks), 182u);
  EXPECT_EQ(machine.ticks(), 182u);
}

TEST_F(FrontEndOnAVga, AProgramThatNeverReadsTheTickCountCostsNoLookAtTheClock) {
  clearScreen();
  machine.programWriteByte(ColourVideoSegment, 0, 0xDB);
  machine.programWriteByte(ColourVideoSegment, 1, 0x0C);
  print("Hi\r\n");
  bell();
  frontEnd.atEnd(machine);
  EXPECT_EQ(time.looks, 0);
  EXPECT_EQ(machine.programReadByte(BiosDataSegment, TimerTicks), 18u);
  EXPECT_EQ(time.looks, 1);
}

TEST_F(FrontEndOnAVgaWithADumbTerminal, GetsTheBellAndTheOutputAndNoScreen) {
  print("before\r\n");
  clearScreen();
  machine.programWriteByte(ColourVideoSegment, 0, 0xDB);
  machine.programWriteByte(ColourVideoSegment, 1, 0x0C);
  print("Hi\r\n");
  bell();
  EXPECT_EQ(screen.received, "\a");
  EXPECT_FALSE(screen.claimed);
  EXPECT_FALSE(frontEnd.ownsScreen());
  EXPECT_EQ(output, "before\r\nHi\r\n");
}

}  // namespace
