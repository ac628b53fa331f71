// Memory has one way in: addresses formed as the hardware forms them, so that
// whatever a program leaves in the BIOS data area or its registers, the
// services touch only the machine's own memory; and a watcher is told of
// every byte the services write.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sim/machine.h"
#include "sim/machines.h"

namespace {

using sim::Machine;

struct Write {
  uint32_t address;
  uint8_t value;
  bool operator==(const Write&) const = default;
};

void PrintTo(const Write& w, std::ostream* os) {
  *os << std::hex << "{" << w.address << "h, " << static_cast<int>(w.value) << "h}";
}

class Writes : public sim::MemoryWatcher {
 public:
  void serviceWrote(uint32_t address, uint8_t value) override { writes.push_back({address, value}); }
  std::vector<Write> writes;
};

// The bytes that differ between two machines' memories.
std::vector<uint32_t> Differences(const Machine& a, const Machine& b) {
  std::vector<uint32_t> differ;
  for (uint32_t address = 0; address < Machine::MemorySize; ++address) {
    if (a.physReadByte(address) != b.physReadByte(address)) differ.push_back(address);
  }
  return differ;
}

Registers Call(uint16_t ax) {
  Registers r{};
  r.ax = ax;
  return r;
}

// --- The watcher --------------------------------------------------------------

TEST(AMemoryWatcher, IsToldOfEachByteTheTeletypeWritesInOrder) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.physWriteWord(0x450, 0x0205);  // page 0's cursor at row 2, column 5
  Writes watcher;
  machine.setMemoryWatcher(&watcher);
  Registers r = Call(0x0E41);
  machine.interrupt(0x10, r);
  // 'A' at row 2, column 5 of B800h: (2 * 80 + 5) * 2 = 14Ah; then the cursor, column first.
  EXPECT_EQ(watcher.writes, (std::vector<Write>{{0xB814A, 0x41}, {0x450, 6}, {0x451, 2}}));
}

TEST(AMemoryWatcher, IsToldOfTheTickCountTheTimerWrites) {
  Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.setTicks(0x000100FF);
  Writes watcher;
  machine.setMemoryWatcher(&watcher);
  machine.elapse(65536);
  EXPECT_EQ(watcher.writes, (std::vector<Write>{{0x46C, 0x00}, {0x46D, 0x01}, {0x46E, 0x01}, {0x46F, 0x00}}));
}

TEST(AMemoryWatcher, IsNotToldOfTheProgramsOwnWrites) {
  Machine machine(sim::machines::VgaAnalogColour());
  Writes watcher;
  machine.setMemoryWatcher(&watcher);
  machine.programWriteByte(0xB800, 0, 'x');
  machine.programWriteWord(0x0040, 0x50, 0x0101);
  machine.afterProgramWrite(0xB8002, 'y');
  EXPECT_TRUE(watcher.writes.empty());
  EXPECT_EQ(machine.physReadByte(0xB8000), 'x');
}

TEST(AMemoryWatcher, IsToldOfEveryByteAModeSetWritesAndNoneOnceRemoved) {
  Machine machine(sim::machines::VgaAnalogColour());
  Writes watcher;
  machine.setMemoryWatcher(&watcher);
  machine.setVideoMode(3);
  // All 32 KiB of text memory are cleared, and the mode's bytes of the data area written.
  size_t text = 0;
  for (const Write& w : watcher.writes) {
    if (w.address >= 0xB8000 && w.address < 0xC0000) ++text;
    else EXPECT_TRUE(w.address >= 0x449 && w.address < 0x489) << std::hex << w.address;
  }
  EXPECT_EQ(text, 0x8000u);
  machine.setMemoryWatcher(nullptr);
  watcher.writes.clear();
  machine.setVideoMode(3);
  EXPECT_TRUE(watcher.writes.empty());
}

// --- A program that points the BIOS past the end of memory ---------------------

// The displayed page FFh with a page size of FFFFh: the BIOS multiplies them
// in 16 bits (FF * FFFF = FEFF01h, so FF01h) and adds the cell in 16 bits, in
// segment B800h.
void PointThePagesFarAway(Machine& machine) {
  machine.physWriteByte(0x462, 0xFF);
  machine.physWriteWord(0x44C, 0xFFFF);
}

TEST(AHostileDataArea, LeadsTheTeletypeToTheCellItsPageSizeGivesWithinTheVideoSegment) {
  Machine machine(sim::machines::VgaAnalogColour());
  PointThePagesFarAway(machine);
  Machine fresh(sim::machines::VgaAnalogColour());
  PointThePagesFarAway(fresh);
  Writes watcher;
  machine.setMemoryWatcher(&watcher);
  Registers r = Call(0x0E41);
  machine.interrupt(0x10, r);
  // B800:FF01 is C7F01h; page FFh's cursor is at 0040:024E.
  EXPECT_EQ(watcher.writes, (std::vector<Write>{{0xC7F01, 0x41}, {0x64E, 1}, {0x64F, 0}}));
  EXPECT_EQ(Differences(machine, fresh), (std::vector<uint32_t>{0x64E, 0xC7F01}));
}

TEST(AHostileDataArea, KeepsAScrollOfTheFarPageInsideTheVideoSegment) {
  Machine machine(sim::machines::VgaAnalogColour());
  PointThePagesFarAway(machine);
  machine.physWriteByte(0xC7F01, 'q');  // row 0, column 0 of page FFh: it scrolls away
  machine.physWriteByte(0xC7FA1, 'r');  // row 1, column 0: B800:FF01 + 80 * 2 = B800:FFA1
  Writes watcher;
  machine.setMemoryWatcher(&watcher);
  Registers r = Call(0x0601);
  r.bh = 0x1E;
  r.dx = 0x184F;  // rows 0 to 24, columns 0 to 79
  machine.interrupt(0x10, r);
  ASSERT_EQ(watcher.writes.size(), 2u * 25 * 80);
  for (const Write& w : watcher.writes) {
    ASSERT_GE(w.address, 0xB8000u);
    ASSERT_LT(w.address, 0xC8000u);
  }
  EXPECT_EQ(machine.physReadByte(0xC7F01), 'r');
  // Row 24 is blank in 1Eh: it starts at FF01h + 24 * 160 = 10E01h, 0E01h in 16 bits.
  EXPECT_EQ(machine.physReadWord(0xB8E01), 0x1E20);
}

TEST(AHostileDataArea, GivesTheSameEndStateEveryTime) {
  auto run = [] {
    auto machine = std::make_unique<Machine>(sim::machines::EgaColour());
    PointThePagesFarAway(*machine);
    machine->physWriteByte(0x484, 0xFF);  // 256 rows
    machine->physWriteByte(0x44A, 0x00);  // no columns
    for (uint16_t ax : {0x0E41, 0x0E0A, 0x0600, 0x0E42}) {
      Registers r = Call(ax);
      r.dx = 0xFFFF;
      machine->interrupt(0x10, r);
    }
    return machine;
  };
  std::unique_ptr<Machine> first = run();
  std::unique_ptr<Machine> second = run();
  EXPECT_TRUE(Differences(*first, *second).empty());
}

// --- DOS reads a buffer offset by offset ----------------------------------------

TEST(WriteToAHandle, TakesTheBufferWithItsOffsetWrappingInTheSegment) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.standardOutput().redirect();
  machine.physWriteByte(0x10FFEF, 'A');  // FFFF:FFFF, the last byte a real-mode address reaches
  machine.physWriteByte(0x0FFFF0, 'B');  // FFFF:0000, where the offset wraps to
  machine.physWriteByte(0x0FFFF1, 'C');
  machine.physWriteByte(0x10FFED, 'Z');  // FFFF:FFFD, the last of 65,535 bytes
  Registers r = Call(0x4000);
  r.bx = 1;
  r.cx = 0xFFFF;
  r.ds = 0xFFFF;
  r.dx = 0xFFFF;
  machine.interrupt(0x21, r);
  EXPECT_EQ(r.ax, 0xFFFF);
  const std::string& bytes = machine.standardOutput().bytes();
  ASSERT_EQ(bytes.size(), 65535u);
  EXPECT_EQ(bytes.substr(0, 3), "ABC");
  EXPECT_EQ(bytes.back(), 'Z');
  EXPECT_EQ(bytes[65533], '\0');  // FFFF:FFFC
}

// --- The accessors by linear address -----------------------------------------------

TEST(LinearAccess, ReachesEveryByteOfMemoryAndRefusesWhatIsOutside) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.physWriteWord(0x10FFFE, 0xBEEF);
  EXPECT_EQ(machine.physReadByte(0x10FFFF), 0xBE);
  EXPECT_EQ(machine.memory().size(), 0x110000u);
  EXPECT_THROW(machine.physReadByte(0x110000), std::out_of_range);
  EXPECT_THROW(machine.physReadWord(0x10FFFF), std::out_of_range);
  EXPECT_THROW(machine.physWriteDword(0x10FFFD, 0), std::out_of_range);
  EXPECT_THROW(machine.memory(0x100000, 0x10001), std::out_of_range);
  EXPECT_THROW(machine.memory(0xFFFFFFFF, 2), std::out_of_range);
  EXPECT_EQ(machine.physReadWord(0x10FFFE), 0xBEEF);
}

TEST(SegmentedAccess, FormsTheAddressAsTheProcessorDoesWithTheA20LineEnabled) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.realWriteWord(0xFFFF, 0xFFFF, 0x1234);  // the high byte at FFFF:0000, not 10FFF0h
  EXPECT_EQ(machine.physReadByte(0x10FFEF), 0x34);
  EXPECT_EQ(machine.physReadByte(0x0FFFF0), 0x12);
  EXPECT_EQ(machine.physReadByte(0x10FFF0), 0x00);
  EXPECT_EQ(machine.realReadWord(0xFFFF, 0xFFFF), 0x1234);
  EXPECT_EQ(Machine::linear(0xFFFF, 0x0010), 0x100000u);  // the high memory area, not 0
}

}  // namespace

// --- Runs of bytes --------------------------------------------------------------

// A run of words that reaches the end of its segment goes on at its offset
// 0, as the offset wraps, whether or not a watcher is told of it; a run of
// bytes read there wraps the same way.
TEST(RunsOfBytes, WrapWithinTheirSegment) {
  for (bool watched : {false, true}) {
    Machine machine(sim::machines::VgaAnalogColour());
    Writes watcher;
    if (watched) machine.setMemoryWatcher(&watcher);
    machine.realFillWords(0x5000, 0xFFFD, 3, 0x1E41);  // from 5000:FFFD: 41 1E 41 | 1E 41 1E at 5000:0000
    EXPECT_EQ(machine.physReadByte(0x5FFFD), 0x41) << watched;
    EXPECT_EQ(machine.physReadByte(0x5FFFE), 0x1E) << watched;
    EXPECT_EQ(machine.physReadByte(0x5FFFF), 0x41) << watched;
    EXPECT_EQ(machine.physReadByte(0x50000), 0x1E) << watched;
    EXPECT_EQ(machine.physReadByte(0x50001), 0x41) << watched;
    EXPECT_EQ(machine.physReadByte(0x50002), 0x1E) << watched;
    EXPECT_EQ(machine.physReadByte(0x60000), 0x00) << watched << ": nothing past the segment";
    EXPECT_EQ(machine.physReadByte(0x50003), 0x00) << watched;
    if (watched) {
      EXPECT_EQ(watcher.writes, (std::vector<Write>{{0x5FFFD, 0x41}, {0x5FFFE, 0x1E}, {0x5FFFF, 0x41},
                                                     {0x50000, 0x1E}, {0x50001, 0x41}, {0x50002, 0x1E}}));
    }
    std::vector<uint8_t> read(6);
    machine.realReadBytes(0x5000, 0xFFFD, read);
    EXPECT_EQ(read, (std::vector<uint8_t>{0x41, 0x1E, 0x41, 0x1E, 0x41, 0x1E})) << watched;
  }
}

TEST(RunsOfBytes, FillAWholeSegmentAndMore) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.realFillWords(0x2000, 0x0001, 0x8001, 0x0720);  // 65,538 bytes from 2000:0001: round once, and two more
  EXPECT_EQ(machine.physReadByte(0x20001), 0x20);
  EXPECT_EQ(machine.physReadByte(0x2FFFF), 0x20) << "offset FFFFh is odd from 0001h: the low byte";
  EXPECT_EQ(machine.physReadByte(0x20000), 0x07);
  EXPECT_EQ(machine.physReadByte(0x20002), 0x07) << "the second round writes over offsets 1 and 2";
  EXPECT_EQ(machine.physReadByte(0x30000), 0x00) << "nothing past the segment";
  EXPECT_EQ(machine.physReadByte(0x1FFFF), 0x00) << "nothing before it";
}
