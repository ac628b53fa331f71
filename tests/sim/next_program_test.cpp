// One PC runs one program after another, as DOS's command interpreter runs
// them: the next starts with no end and a fresh command tail, on the screen,
// the BIOS data area and the clock the last one left.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/machine.h"
#include "sim/machines.h"

namespace {

using sim::Machine;

// INT 21h AH=4Ch with return code `code`.
void EndWith(Machine& machine, uint8_t code) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x4C00 | code);
  machine.interrupt(0x21, r);
}

TEST(ANextProgram, StartsWithoutTheEndOfTheLastOne) {
  Machine machine(sim::machines::VgaAnalogColour());
  EndWith(machine, 3);
  ASSERT_TRUE(machine.ended());
  machine.loadNextProgram();
  EXPECT_FALSE(machine.ended());
  EXPECT_FALSE(machine.exitCode().has_value());
  EndWith(machine, 0);
  EXPECT_EQ(machine.exitCode(), 0);
}

TEST(ANextProgram, GetsAnEmptyCommandTailAndAFreshEndCall) {
  Machine machine(sim::machines::VgaAnalogColour());
  uint32_t psp = Machine::linear(machine.programSegmentPrefix(), 0);
  machine.setCommandTail(" /3");
  machine.physWriteByte(psp, 0x90);
  machine.loadNextProgram();
  EXPECT_EQ(machine.physReadByte(psp + 0x80), 0);     // the tail's length
  EXPECT_EQ(machine.physReadByte(psp + 0x81), 0x0D);  // its carriage return
  EXPECT_EQ(machine.physReadByte(psp), 0xCD);         // INT 20h
  EXPECT_EQ(machine.physReadByte(psp + 1), 0x20);
}

TEST(ANextProgram, FindsTheScreenTheTableAndTheClockAsTheLastOneLeftThem) {
  Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.physWriteWord(0xB8000, 0x4CDB);  // a red block in the top left cell
  machine.physWriteWord(0x404, 0x03E8);    // COM3 in the serial port table
  uint32_t ticksAtStart = machine.physReadDword(0x46C);
  machine.elapse(10 * 65536);
  Registers r;
  r.ah = 0x02;  // the cursor to row 5, column 7
  r.dx = 0x0507;
  machine.interrupt(0x10, r);
  EndWith(machine, 0);
  machine.loadNextProgram();
  EXPECT_EQ(machine.physReadWord(0xB8000), 0x4CDB);
  EXPECT_EQ(machine.physReadWord(0x404), 0x03E8);
  EXPECT_EQ(machine.physReadWord(0x450), 0x0507);  // page 0's cursor, column then row
  EXPECT_EQ(machine.physReadDword(0x46C), ticksAtStart + 10);
}

}  // namespace
