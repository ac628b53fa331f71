// The named machines answer as their hardware and BIOS do (the values are the
// documented ones, not the machines' configurations); simulated time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/machine.h"
#include "sim/machines.h"

namespace {

using sim::Event;
using sim::Machine;

constexpr uint64_t ClocksPerSecond = 1193182;

// What a program sees of each machine, as its hardware and BIOS answer.
struct MachineCase {
  const char* name;
  sim::MachineConfig (*machine)();
  // INT 10h AX=1A00h: BX with AL = 1Ah; nothing where the BIOS lacks the
  // service and every register comes back as it was.
  std::optional<uint16_t> displayCombinationBx;
  // INT 10h AH=12h BL=10h: BX and CX; nothing where the BIOS lacks the service.
  std::optional<std::pair<uint16_t, uint16_t>> egaInformation;
  uint16_t videoModeAx;   // INT 10h AH=0Fh: AH columns, AL mode
  uint16_t cursorShape;   // INT 10h AH=03h: CX
  uint16_t crtController; // word at 0040:0063
  uint8_t initialVideo;   // bits 4 and 5 of the equipment word at 0040:0010
  std::optional<uint8_t> rowsLessOne;  // 0040:0084, kept by EGA-class BIOSes only
  uint32_t textMemory;    // linear, where page 0 is
  uint16_t statusPort;    // the display status port that answers
  // A bit of it that follows the display (0: none does); nothing where the facts do not say.
  std::optional<uint8_t> movingBit;
};

void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }

using Ega = std::pair<uint16_t, uint16_t>;
constexpr std::nullopt_t None = std::nullopt;

const MachineCase Machines[] = {
    {"MonochromeDisplayAdapter", sim::machines::MonochromeDisplayAdapter, None, None, 0x5007, 0x0B0C, 0x03B4, 3,
     None, 0xB0000, 0x3BA, 0x00},
    {"HerculesCard", sim::machines::HerculesCard, None, None, 0x5007, 0x0B0C, 0x03B4, 3, None, 0xB0000, 0x3BA,
     0x80},
    {"ColourGraphicsAdapter", sim::machines::ColourGraphicsAdapter, None, None, 0x5003, 0x0607, 0x03D4, 2, None,
     0xB8000, 0x3DA, 0x01},
    {"ColourGraphicsAdapterWithDisplayCombination", sim::machines::ColourGraphicsAdapterWithDisplayCombination,
     0x0002, None, 0x5003, 0x0607, 0x03D4, 2, None, 0xB8000, 0x3DA, 0x01},
    {"EgaColour", [] { return sim::machines::EgaColour(0x09); }, None, Ega{0x0003, 0x0009}, 0x5003, 0x0607, 0x03D4,
     2, 24, 0xB8000, 0x3DA, 0x01},
    {"EgaColourSwitches6", [] { return sim::machines::EgaColour(0x06); }, None, Ega{0x0003, 0x0006}, 0x5003, 0x0607,
     0x03D4, 2, 24, 0xB8000, 0x3DA, 0x01},
    {"EgaMonochrome", [] { return sim::machines::EgaMonochrome(0x0B); }, None, Ega{0x0103, 0x000B}, 0x5007, 0x0B0C,
     0x03B4, 3, 24, 0xB0000, 0x3BA, None},
    {"VgaAnalogColour", sim::machines::VgaAnalogColour, 0x0008, Ega{0x0003, 0x0009}, 0x5003, 0x0607, 0x03D4, 2, 24,
     0xB8000, 0x3DA, 0x01},
    {"VgaAnalogColourAtMonochromePort", sim::machines::VgaAnalogColourAtMonochromePort, 0x0008, Ega{0x0103, 0x0009},
     0x5007, 0x0B0C, 0x03B4, 3, 24, 0xB0000, 0x3BA, None},
    {"VgaAnalogMonochrome", sim::machines::VgaAnalogMonochrome, 0x0007, Ega{0x0103, 0x0009}, 0x5007, 0x0B0C, 0x03B4,
     3, 24, 0xB0000, 0x3BA, None},
    {"VgaAnalogMonochromeAtColourPort", sim::machines::VgaAnalogMonochromeAtColourPort, 0x0007, Ega{0x0003, 0x0009},
     0x5003, 0x0607, 0x03D4, 2, 24, 0xB8000, 0x3DA, 0x01},
    {"McgaAnalogMonochrome", sim::machines::McgaAnalogMonochrome, 0x000B, None, 0x5003, 0x0607, 0x03D4, 2, 24,
     0xB8000, 0x3DA, 0x01},
    {"McgaAnalogColour", sim::machines::McgaAnalogColour, 0x000C, None, 0x5003, 0x0607, 0x03D4, 2, 24, 0xB8000,
     0x3DA, 0x01},
};

Registers Filled() {
  Registers r;
  r.ax = 0;
  r.bx = 0x5A5A;
  r.cx = 0xBEEF;
  r.dx = 0x4321;
  r.si = 0x1111;
  r.di = 0x2222;
  r.ds = 0x3333;
  r.es = 0x4444;
  r.flags = 0x0202;
  return r;
}

void ExpectSame(const Registers& a, const Registers& b) {
  EXPECT_EQ(a.ax, b.ax);
  EXPECT_EQ(a.bx, b.bx);
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(a.dx, b.dx);
  EXPECT_EQ(a.si, b.si);
  EXPECT_EQ(a.di, b.di);
  EXPECT_EQ(a.ds, b.ds);
  EXPECT_EQ(a.es, b.es);
  EXPECT_EQ(a.flags, b.flags);
}

class NamedMachine : public ::testing::TestWithParam<MachineCase> {};

TEST_P(NamedMachine, AnswersTheDisplayCombinationServiceAsItsBiosDoes) {
  const MachineCase& c = GetParam();
  Machine machine(c.machine());
  Registers in = Filled();
  in.ax = 0x1A00;
  Registers r = in;
  machine.interrupt(0x10, r);
  if (c.displayCombinationBx) {
    EXPECT_EQ(r.al, 0x1A);
    EXPECT_EQ(r.bx, *c.displayCombinationBx);  // BH 00h: no alternate display
    EXPECT_EQ(r.cx, in.cx);
    EXPECT_EQ(r.dx, in.dx);
  } else {
    ExpectSame(r, in);
  }
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST_P(NamedMachine, AnswersTheEgaInformationServiceAsItsBiosDoes) {
  const MachineCase& c = GetParam();
  Machine machine(c.machine());
  Registers in = Filled();
  in.ax = 0x1200;
  in.bx = 0x7710;
  Registers r = in;
  machine.interrupt(0x10, r);
  if (c.egaInformation) {
    EXPECT_EQ(r.bx, c.egaInformation->first);
    EXPECT_EQ(r.cx, c.egaInformation->second);
    EXPECT_EQ(r.dx, in.dx);
  } else {
    ExpectSame(r, in);  // BL stays 10h
  }
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST_P(NamedMachine, SeedsTheBiosDataAreaForItsTextMode) {
  const MachineCase& c = GetParam();
  Machine machine(c.machine());
  EXPECT_EQ(machine.physReadWord(0x463), c.crtController);
  EXPECT_EQ(machine.physReadByte(0x449), c.videoModeAx & 0xFF);
  EXPECT_EQ(machine.physReadWord(0x44A), 80);
  EXPECT_EQ(machine.physReadByte(0x462), 0);
  EXPECT_EQ(machine.physReadWord(0x450), 0);  // cursor of page 0 at the top left
  EXPECT_EQ((machine.physReadWord(0x410) >> 4) & 3, c.initialVideo);
  // Two serial ports in bits 9 to 11, and the table at 0040:0000.
  EXPECT_EQ((machine.physReadWord(0x410) >> 9) & 7, 2);
  EXPECT_EQ(machine.physReadWord(0x400), 0x03F8);
  EXPECT_EQ(machine.physReadWord(0x402), 0x02F8);
  EXPECT_EQ(machine.physReadWord(0x404), 0);
  EXPECT_EQ(machine.physReadWord(0x406), 0);
  if (c.rowsLessOne) {
    EXPECT_EQ(machine.physReadByte(0x484), *c.rowsLessOne);
  }
  // The screen of page 0 is blank, light grey on black.
  for (uint32_t offset = 0; offset < 4000; offset += 2) {
    ASSERT_EQ(machine.physReadWord(c.textMemory + offset), 0x0720) << offset;
  }
}

TEST_P(NamedMachine, AnswersTheVideoModeAndCursorServices) {
  const MachineCase& c = GetParam();
  Machine machine(c.machine());
  Registers r = Filled();
  r.ax = 0x0F00;
  machine.interrupt(0x10, r);
  EXPECT_EQ(r.ax, c.videoModeAx);
  EXPECT_EQ(r.bh, 0);
  r = Filled();
  r.ax = 0x0300;
  r.bx = 0;
  machine.interrupt(0x10, r);
  EXPECT_EQ(r.cx, c.cursorShape);
  EXPECT_EQ(r.dx, 0x0000);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST_P(NamedMachine, AnswersOnItsStatusPortWithTheBitThatFollowsTheDisplay) {
  const MachineCase& c = GetParam();
  Machine machine(c.machine());
  // A read every 8 clocks (the read's own among them) for 24,000 clocks: more
  // than a frame of a colour adapter (19,912) or of a Hercules card (23,864).
  uint8_t first = machine.inPort(c.statusPort);
  uint8_t changed = 0;
  for (int i = 0; i < 3000; ++i) {
    changed |= machine.inPort(c.statusPort) ^ first;
    machine.elapse(7);
  }
  EXPECT_NE(first, 0xFF) << "the port answers";
  if (c.movingBit == 0) {
    EXPECT_EQ(changed, 0);
  } else if (c.movingBit) {
    EXPECT_EQ(changed & *c.movingBit, *c.movingBit);
  }
}

TEST_P(NamedMachine, ReadsFFhFromPortsNoDeviceAnswers) {
  const MachineCase& c = GetParam();
  Machine machine(c.machine());
  // The status port of the other kind of adapter is not there.
  uint16_t missingStatus = c.statusPort == 0x3DA ? 0x3BA : 0x3DA;
  for (uint16_t port : {missingStatus, uint16_t{0x0100}, uint16_t{0x0201}, uint16_t{0x0300}}) {
    EXPECT_EQ(machine.inPort(port), 0xFF) << std::hex << port;
  }
  std::vector<Event> reads = machine.record().only(Event::Kind::PortRead);
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0].port, missingStatus);
  EXPECT_EQ(reads[0].value, 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Machines, NamedMachine, ::testing::ValuesIn(Machines),
                         [](const ::testing::TestParamInfo<MachineCase>& info) { return info.param.name; });

TEST(NamedMachineServices, OtherAlternateFunctionsAndDisplayCombinationCallsAreNotServed) {
  Machine machine(sim::machines::VgaAnalogColour());
  Registers r = Filled();
  r.ax = 0x1A01;  // set display combination: not a service the programs use
  Registers in = r;
  machine.interrupt(0x10, r);
  ExpectSame(r, in);
  EXPECT_EQ(machine.unexpectedCalls(), 1u);
}

TEST(AnUnknownInterrupt, IsRecordedAsUnexpectedAndLeavesTheRegisters) {
  Machine machine(sim::machines::VgaAnalogColour());
  Registers r = Filled();
  r.ax = 0x0100;
  Registers in = r;
  machine.interrupt(0x16, r);
  ExpectSame(r, in);
  ASSERT_EQ(machine.unexpectedCalls(), 1u);
  EXPECT_EQ(machine.record().only(Event::Kind::Unexpected)[0].vector, 0x16);
}

// --- Status ports -----------------------------------------------------------

// Bit 7 of 3BAh read once every `step` clocks for `reads` reads.
std::vector<uint8_t> SampleBit7(Machine& machine, size_t reads, uint64_t step) {
  std::vector<uint8_t> bits;
  for (size_t i = 0; i < reads; ++i) {
    bits.push_back(machine.inPort(0x3BA) & 0x80);
    machine.elapse(step);
  }
  return bits;
}

TEST(AHerculesCard, PulsesBit7Of3BAhAbout50TimesASecond) {
  Machine machine(sim::machines::HerculesCard());
  // One read every 1,000 clocks (plus the read's own clock) over a second.
  std::vector<uint8_t> bits = SampleBit7(machine, ClocksPerSecond / 1001, 1000);
  size_t pulses = 0;
  for (size_t i = 1; i < bits.size(); ++i) pulses += bits[i - 1] != 0 && bits[i] == 0;
  EXPECT_GE(pulses, 45u);
  EXPECT_LE(pulses, 60u);
}

TEST(AMonochromeDisplayAdapter, NeverChangesBit7Of3BAh) {
  Machine machine(sim::machines::MonochromeDisplayAdapter());
  std::vector<uint8_t> bits = SampleBit7(machine, 50000, 7);
  for (size_t i = 0; i < bits.size(); ++i) ASSERT_EQ(bits[i], bits[0]) << "read " << i;
  EXPECT_EQ(machine.inPort(0x3DA), 0xFF);
}

TEST(AColourGraphicsAdapter, AlternatesBit0Of3DAhAndHoldsItThroughVerticalBlank) {
  Machine machine(sim::machines::ColourGraphicsAdapter());
  // One frame of reads, one clock apart.
  size_t changes = 0, longestRunOfOnes = 0, run = 0;
  uint8_t previous = machine.inPort(0x3DA) & 1;
  for (int i = 0; i < 262 * 76; ++i) {
    uint8_t bit = machine.inPort(0x3DA) & 1;
    changes += bit != previous;
    run = bit ? run + 1 : 0;
    if (run > longestRunOfOnes) longestRunOfOnes = run;
    previous = bit;
  }
  // Drawn lines leave a short retrace each; the vertical blank is one long one.
  EXPECT_GE(changes, 300u);
  EXPECT_GT(longestRunOfOnes, 1000u);
  EXPECT_EQ(machine.inPort(0x3BA), 0xFF);
}

TEST(AColourGraphicsAdapterWithAFault, ReadsItsStuckStatusBit) {
  for (auto [signal, level] : {std::pair{sim::StatusSignal::StuckLow, 0}, std::pair{sim::StatusSignal::StuckHigh, 1}}) {
    sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
    config.video.retraceSignal = signal;
    Machine machine(config);
    for (int i = 0; i < 20000; ++i) ASSERT_EQ(machine.inPort(0x3DA) & 1, level) << "read " << i;
  }
}

// --- Time -------------------------------------------------------------------

TEST(SimulatedTime, AdvancesTheTickCountAbout18Point2TimesASecond) {
  Machine machine(sim::machines::VgaAnalogColour());
  uint32_t start = machine.ticks();
  EXPECT_EQ(start, 0x000C0000u);
  machine.elapse(ClocksPerSecond);
  EXPECT_EQ(machine.physReadDword(0x46C) - start, 18u);
  machine.elapse(9 * ClocksPerSecond);
  EXPECT_EQ(machine.physReadDword(0x46C) - start, 182u);
  machine.elapse(3590 * ClocksPerSecond);
  EXPECT_EQ(machine.physReadDword(0x46C) - start, 65543u);  // one hour
}

TEST(SimulatedTime, TicksEvery65536Clocks) {
  Machine machine(sim::machines::VgaAnalogColour());
  uint32_t start = machine.ticks();
  machine.elapse(65535);
  EXPECT_EQ(machine.physReadDword(0x46C), start);
  machine.elapse(1);
  EXPECT_EQ(machine.physReadDword(0x46C), start + 1);
}

TEST(SimulatedTime, WrapsAtMidnightAndSetsTheMidnightFlag) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.setTicks(0x1800AE);
  machine.elapse(Machine::ClocksPerTick);
  EXPECT_EQ(machine.physReadDword(0x46C), 0x1800AFu);
  EXPECT_EQ(machine.physReadByte(0x470), 0);
  machine.elapse(Machine::ClocksPerTick);
  EXPECT_EQ(machine.physReadDword(0x46C), 0u);
  EXPECT_EQ(machine.physReadByte(0x470), 1);
  machine.elapse(Machine::ClocksPerTick);
  EXPECT_EQ(machine.physReadDword(0x46C), 1u);
}

TEST(SimulatedTime, ComesBackToMidnightAfterADay) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.setTicks(0);
  machine.elapse(uint64_t{0x1800B0} * Machine::ClocksPerTick);
  EXPECT_EQ(machine.physReadDword(0x46C), 0u);
  EXPECT_EQ(machine.physReadByte(0x470), 1);
}

// The interrupt controller holds one timer request while the processor masks
// interrupts and loses the ones after it; the held one is counted as soon as
// interrupts are enabled again.
struct MaskedTimeCase {
  const char* name;
  bool masked;
  uint64_t clocks;            // from the start of a tick
  uint32_t advanceMeanwhile;  // of the count at 0040:006C
  uint32_t advanceAfterEnable;
  uint64_t lost;
};

void PrintTo(const MaskedTimeCase& c, std::ostream* os) { *os << c.name; }

class TicksWhileMasked : public ::testing::TestWithParam<MaskedTimeCase> {};

TEST_P(TicksWhileMasked, AtMostOneWaitsAndTheRestAreLost) {
  const MaskedTimeCase& c = GetParam();
  Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.setTicks(0x1000);
  machine.setInterruptFlag(!c.masked);
  machine.elapse(c.clocks);
  EXPECT_EQ(machine.physReadDword(0x46C), 0x1000 + c.advanceMeanwhile);
  machine.setInterruptFlag(true);
  EXPECT_EQ(machine.physReadDword(0x46C), 0x1000 + c.advanceAfterEnable);
  EXPECT_EQ(machine.lostTicks(), c.lost);
  // Enabled, the timer counts every tick again.
  machine.elapse(3 * 65536);
  EXPECT_EQ(machine.physReadDword(0x46C), 0x1000 + c.advanceAfterEnable + 3);
  EXPECT_EQ(machine.lostTicks(), c.lost);
}

INSTANTIATE_TEST_SUITE_P(Table, TicksWhileMasked,
                         ::testing::Values(MaskedTimeCase{"LessThanATick", true, 65535, 0, 0, 0},
                                           MaskedTimeCase{"OneTick", true, 65536, 0, 1, 0},
                                           MaskedTimeCase{"TwoTicks", true, 2 * 65536, 0, 1, 1},
                                           MaskedTimeCase{"AlmostThreeTicks", true, 3 * 65536 - 1, 0, 1, 1},
                                           MaskedTimeCase{"TenTicks", true, 10 * 65536, 0, 1, 9},
                                           MaskedTimeCase{"TenTicksEnabled", false, 10 * 65536, 10, 10, 0}),
                         [](const ::testing::TestParamInfo<MaskedTimeCase>& info) { return info.param.name; });

TEST(MaskedStretches, EachMaskedStretchKeepsItsOwnTickAndLossesAddUp) {
  Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.setTicks(0x1000);
  for (int stretch = 0; stretch < 3; ++stretch) {
    machine.setInterruptFlag(false);
    machine.elapse(4 * 65536);
    machine.setInterruptFlag(true);
  }
  EXPECT_EQ(machine.physReadDword(0x46C), 0x1003u);
  EXPECT_EQ(machine.lostTicks(), 9u);
}

TEST(MaskedStretches, TheHeldTickCanPassMidnight) {
  Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.setTicks(0x1800AF);
  machine.setInterruptFlag(false);
  machine.elapse(2 * 65536);
  EXPECT_EQ(machine.physReadByte(0x470), 0);
  machine.setInterruptFlag(true);
  EXPECT_EQ(machine.physReadDword(0x46C), 0u);
  EXPECT_EQ(machine.physReadByte(0x470), 1);
  EXPECT_EQ(machine.lostTicks(), 1u);
}

TEST(SimulatedTime, PassesForTickReadsPortReadsAndServiceCallsOnly) {
  Machine machine(sim::machines::VgaAnalogColour());
  uint64_t start = machine.clock();
  machine.programReadByte(0x40, 0x10);
  machine.programReadByte(0xB800, 0);
  EXPECT_EQ(machine.clock(), start);
  machine.programReadByte(0x40, 0x6C);
  EXPECT_EQ(machine.clock(), start + Machine::TickReadCost);
  machine.programReadByte(0x00, 0x46F);  // the same count seen from segment 0
  EXPECT_EQ(machine.clock(), start + 2 * Machine::TickReadCost);
  machine.inPort(0x3DA);
  EXPECT_EQ(machine.clock(), start + 2 * Machine::TickReadCost + Machine::PortReadCost);
  Registers r = Filled();
  r.ax = 0x0F00;
  machine.interrupt(0x10, r);
  EXPECT_EQ(machine.clock(), start + 2 * Machine::TickReadCost + Machine::PortReadCost + Machine::InterruptCost);
}

// --- The record ---------------------------------------------------------------

TEST(TheRecord, HoldsEachBellWithItsTickAndTheBellMovesNothing) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.setTicks(0x1234);
  machine.physWriteWord(0x450, 0x0305);
  Registers r = Filled();
  r.ax = 0x0E07;
  r.bx = 0;
  machine.interrupt(0x10, r);
  std::vector<Event> bells = machine.record().only(Event::Kind::Bell);
  ASSERT_EQ(bells.size(), 1u);
  EXPECT_EQ(bells[0].tick, 0x1234u);
  EXPECT_EQ(machine.physReadWord(0x450), 0x0305);
  for (uint32_t offset = 0; offset < 4000; offset += 2) ASSERT_EQ(machine.physReadWord(0xB8000 + offset), 0x0720);
}

TEST(TheRecord, HoldsTheInterruptFlagAtEachVideoWrite) {
  Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.programWriteByte(0xB800, 0, 'a');
  machine.setInterruptFlag(false);
  machine.programWriteWord(0xB800, 2, 0x0762);
  machine.setInterruptFlag(true);
  std::vector<Event> writes = machine.record().only(Event::Kind::VideoWrite);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_TRUE(writes[0].interruptsEnabled);
  EXPECT_FALSE(writes[1].interruptsEnabled);
  EXPECT_FALSE(writes[2].interruptsEnabled);
  EXPECT_EQ(writes[1].address, 0xB8002u);
  EXPECT_EQ(writes[1].value, 0x62);
  EXPECT_EQ(writes[2].address, 0xB8003u);
  EXPECT_EQ(writes[2].value, 0x07);
  EXPECT_EQ(machine.physReadWord(0xB8002), 0x0762);
  EXPECT_EQ(machine.record().count(Event::Kind::InterruptFlag), 2u);
}

TEST(TheRecord, HoldsPortReadsInOrderWithTheirValues) {
  Machine machine(sim::machines::HerculesCard());
  machine.inPort(0x3BA);
  machine.inPort(0x201);
  std::vector<Event> reads = machine.record().only(Event::Kind::PortRead);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].port, 0x3BA);
  EXPECT_EQ(reads[1].port, 0x201);
  EXPECT_EQ(reads[1].value, 0xFF);
}

// --- Starting again from an image ----------------------------------------------

// A colour graphics adapter after a program: interrupts masked over two ticks,
// a line written to standard output, a resize, the end, and stray bytes.
void UseUp(Machine& machine) {
  machine.setInterruptFlag(false);
  machine.elapse(2 * 65536);
  machine.physWriteByte(0x20000, 0x55);
  machine.physWriteByte(0x450, 0x07);
  uint32_t text = Machine::linear(machine.programDataSegment(), 0);
  machine.physWriteByte(text, 'A');
  Registers r{};
  r.ax = 0x4000;
  r.bx = 1;
  r.cx = 1;
  r.ds = machine.programDataSegment();
  machine.interrupt(0x21, r);
  r = Registers{};
  r.ax = 0x4A00;
  r.es = machine.programSegmentPrefix();
  r.bx = 0x0100;
  machine.interrupt(0x21, r);
  r = Registers{};
  r.ax = 0x4C03;
  machine.interrupt(0x21, r);
}

TEST(StartingAgain, FromAnImageLeavesNothingOfTheRunBefore) {
  Machine image(sim::machines::ColourGraphicsAdapter());
  Machine machine(sim::machines::ColourGraphicsAdapter());
  UseUp(machine);
  ASSERT_TRUE(machine.ended());
  machine.restartFrom(image);
  EXPECT_TRUE(std::ranges::equal(machine.memory(), image.memory()));
  EXPECT_EQ(machine.clock(), 0u);
  EXPECT_EQ(machine.lostTicks(), 0u);
  EXPECT_TRUE(machine.interruptsEnabled());
  EXPECT_FALSE(machine.ended());
  EXPECT_FALSE(machine.resizeRequest().has_value());
  EXPECT_EQ(machine.standardOutput().bytes(), "");
  EXPECT_TRUE(machine.record().events().empty());
  // And it runs as a fresh machine does: a tick after 65,536 clocks.
  machine.elapse(65536);
  EXPECT_EQ(machine.physReadDword(0x46C), 0x000C0001u);
}

TEST(StartingAgain, WithRangesCopiesOnlyThoseOfMemory) {
  Machine image(sim::machines::ColourGraphicsAdapter());
  Machine machine(sim::machines::ColourGraphicsAdapter());
  UseUp(machine);
  const sim::MemoryRange cursor{0x450, 0x452};
  machine.restartFrom(image, std::span<const sim::MemoryRange>(&cursor, 1));
  EXPECT_EQ(machine.physReadByte(0x450), 0x00);
  EXPECT_EQ(machine.physReadByte(0x20000), 0x55);
  EXPECT_FALSE(machine.ended());
  EXPECT_EQ(machine.clock(), 0u);
}

// --- Modes and pages ----------------------------------------------------------

TEST(VideoModes, FortyColumnModeHasFortyColumnsAndSmallerPages) {
  Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.setVideoMode(1);
  EXPECT_EQ(machine.physReadByte(0x449), 1);
  EXPECT_EQ(machine.physReadWord(0x44A), 40);
  machine.setDisplayedPage(1);
  EXPECT_EQ(machine.physReadByte(0x462), 1);
  EXPECT_EQ(machine.physReadWord(0x44E), 0x800);
  Registers r = Filled();
  r.ax = 0x0F00;
  machine.interrupt(0x10, r);
  EXPECT_EQ(r.ah, 40);
  EXPECT_EQ(r.al, 1);
  EXPECT_EQ(r.bh, 1);
}

TEST(VideoModes, FiftyLinesOnAVgaAreKeptInTheRowCount) {
  Machine machine(sim::machines::VgaAnalogColour());
  machine.setTextRows(50);
  EXPECT_EQ(machine.physReadByte(0x484), 49);
}

}  // namespace

// --- The observer -------------------------------------------------------------

class ClearCounter : public sim::Observer {
 public:
  void afterScreenCleared(Machine&) override { ++clears; }
  int clears = 0;
};

struct ScrollCase {
  const char* name;
  uint16_t ax;
  uint16_t cx;  // top left
  uint16_t dx;  // bottom right
  int clears;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class AScrollOfTheWindow : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(AScrollOfTheWindow, TellsTheObserverOnlyWhenItBlanksTheWindowWhole) {
  const ScrollCase& c = GetParam();
  Machine machine(sim::machines::VgaAnalogColour());
  ClearCounter observer;
  machine.setObserver(&observer);
  Registers r = Filled();
  r.ax = c.ax;
  r.bx = 0x1E00;
  r.cx = c.cx;
  r.dx = c.dx;
  machine.interrupt(0x10, r);
  EXPECT_EQ(observer.clears, c.clears);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AScrollOfTheWindow,
    ::testing::Values(ScrollCase{"WholeScreenWithAL0", 0x0600, 0x0000, 0x184F, 1},
                      ScrollCase{"WholeScreenByItsHeight", 0x0619, 0x0000, 0x184F, 1},
                      ScrollCase{"WholeScreenByMoreThanItsHeight", 0x0640, 0x0000, 0x184F, 1},
                      ScrollCase{"AWindowWithAL0", 0x0600, 0x0505, 0x0A20, 1},
                      ScrollCase{"WholeScreenByOneLine", 0x0601, 0x0000, 0x184F, 0},
                      ScrollCase{"WholeScreenByOneLineLessThanItsHeight", 0x0618, 0x0000, 0x184F, 0},
                      ScrollCase{"AWindowOffTheScreen", 0x0600, 0x1950, 0x1A60, 0}),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return info.param.name; });

TEST(TheTeletype, ScrollsTheScreenWithoutTellingTheObserverItWasCleared) {
  Machine machine(sim::machines::VgaAnalogColour());
  ClearCounter observer;
  machine.setObserver(&observer);
  machine.physWriteWord(0x450, 0x1800);          // row 24, column 0
  machine.physWriteWord(0xB8000 + 160, 0x0741);  // an A on row 1
  Registers r = Filled();
  r.ax = 0x0E0A;  // line feed on the last row: a scroll of one line
  r.bx = 0;
  machine.interrupt(0x10, r);
  EXPECT_EQ(machine.physReadWord(0xB8000), 0x0741);
  EXPECT_EQ(observer.clears, 0);
}

// The teletype compares as the BIOS does, in bytes: the next column with the
// columns byte, and the row with the last one only on a new line.
struct TeletypeCase {
  const char* name;
  uint16_t cursor;   // word at 0040:0050: row in the high byte
  uint8_t columns;   // byte at 0040:004A
  uint8_t character;
  uint32_t writtenAt;  // linear, where the character is after the call; 0 for nothing written
  uint16_t cursorAfter;
  bool scrolled;
};

void PrintTo(const TeletypeCase& c, std::ostream* os) { *os << c.name; }

class TheTeletypeOfACga : public ::testing::TestWithParam<TeletypeCase> {};

TEST_P(TheTeletypeOfACga, MovesTheCursorAsTheBiosComparesIt) {
  const TeletypeCase& c = GetParam();
  Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.physWriteWord(0xB8000 + 160, 0x0741);  // an A at row 1, column 0
  machine.physWriteWord(0x450, c.cursor);
  machine.physWriteByte(0x44A, c.columns);
  Registers r = Filled();
  r.ax = 0x0E00 | c.character;
  r.bx = 0;
  machine.interrupt(0x10, r);
  if (c.writtenAt != 0) {
    EXPECT_EQ(machine.physReadByte(c.writtenAt), c.character);
  }
  EXPECT_EQ(machine.physReadWord(0x450), c.cursorAfter);
  EXPECT_EQ(machine.physReadByte(0xB8000), c.scrolled ? 'A' : ' ');
}

INSTANTIATE_TEST_SUITE_P(
    Table, TheTeletypeOfACga,
    ::testing::Values(TeletypeCase{"WrapsAtTheLastColumn", 0x034F, 80, 'x', 0xB827E, 0x0400, false},
                      TeletypeCase{"ScrollsAtTheEndOfTheLastRow", 0x184F, 80, 'x', 0xB8EFE, 0x1800, true},
                      TeletypeCase{"ScrollsOnALineFeedOnTheLastRow", 0x1805, 80, '\n', 0, 0x1805, true},
                      TeletypeCase{"RunsOnBelowTheLastRow", 0x1E05, 80, '\n', 0, 0x1F05, false},
                      TeletypeCase{"RunsOnPastTheLastColumn", 0x0264, 80, 'x', 0xB8208, 0x0265, false},
                      TeletypeCase{"WrapsAt256ColumnsWhenTheColumnsByteIs0", 0x02FF, 0, 'x', 0xB81FE, 0x0300,
                                   false}),
    [](const ::testing::TestParamInfo<TeletypeCase>& info) { return info.param.name; });
