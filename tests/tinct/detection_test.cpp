// Which display adapter DetectDisplay finds on each machine, and what it costs.
#include <gtest/gtest.h>

#include <vector>

#include "sim/machines.h"
#include "tests/support/addresses.h"
#include "tests/support/case_table.h"
#include "tests/support/program_runner.h"
#include "tests/tinct/program_run.h"
#include "tinct/display.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using program_runner::RunFlow;
using sim::Event;

struct DetectionCase {
  const char* name;
  sim::MachineConfig (*machine)();
  int16_t type;
  uint16_t videoSegment;
  uint16_t retracePort;
};

// What a detection gave: the code it returned and the state it left, copied
// out of the program's own state; for a whole run, how the program ended.
struct Detection {
  int16_t code;
  DisplayState state;
  hosted::Outcome outcome;
};

Detection Detect() { return {DetectDisplay(), *FoundDisplay(), {}}; }

// Runs a program whose main flow detects the display once.
Detection RunDetection(sim::Machine& machine) {
  Detection detection{};
  hosted::Outcome outcome = RunFlow(machine, [&] { detection = Detect(); });
  detection.outcome = outcome;
  return detection;
}

// Machines beyond the named ones, for the paths only odd combinations reach.
sim::MachineConfig AtPort(sim::MachineConfig config, uint16_t port) {
  config.video.crtControllerPort = port;
  return config;
}

sim::MachineConfig WithDisplayCode(sim::MachineConfig config, uint8_t code) {
  config.video.hasDisplayCombination = true;
  config.video.activeDisplayCode = code;
  return config;
}

const DetectionCase Machines[] = {
    {"MonochromeDisplayAdapter", sim::machines::MonochromeDisplayAdapter, 1, 0xB000, 0},
    {"HerculesCard", sim::machines::HerculesCard, 2, 0xB000, 0},
    {"ColourGraphicsAdapter", sim::machines::ColourGraphicsAdapter, 3, 0xB800, 0x3DA},
    {"EgaMonochrome", [] { return sim::machines::EgaMonochrome(0x0B); }, 4, 0xB000, 0},
    {"EgaMonochromeSwitches9", [] { return sim::machines::EgaMonochrome(0x09); }, 4, 0xB000, 0},
    {"EgaColour", [] { return sim::machines::EgaColour(0x09); }, 5, 0xB800, 0},
    {"EgaColourSwitches8", [] { return sim::machines::EgaColour(0x08); }, 5, 0xB800, 0},
    {"EgaColourSwitches2", [] { return sim::machines::EgaColour(0x02); }, 5, 0xB800, 0},
    {"EgaColourSwitches4", [] { return sim::machines::EgaColour(0x04); }, 5, 0xB800, 0},
    {"EgaColourSwitches6", [] { return sim::machines::EgaColour(0x06); }, 10, 0xB800, 0},
    {"EgaColourSwitches7", [] { return sim::machines::EgaColour(0x07); }, 10, 0xB800, 0},
    {"EgaColourSwitches0E", [] { return sim::machines::EgaColour(0x0E); }, 10, 0xB800, 0},
    {"EgaColourSwitches0F", [] { return sim::machines::EgaColour(0x0F); }, 10, 0xB800, 0},
    {"EgaMonochromeSwitches6", [] { return sim::machines::EgaMonochrome(0x06); }, 1, 0xB000, 0},
    {"EgaMonochromeSwitches7", [] { return sim::machines::EgaMonochrome(0x07); }, 1, 0xB000, 0},
    {"EgaMonochromeSwitches0E", [] { return sim::machines::EgaMonochrome(0x0E); }, 1, 0xB000, 0},
    {"EgaMonochromeSwitches0F", [] { return sim::machines::EgaMonochrome(0x0F); }, 1, 0xB000, 0},
    {"VgaAnalogColourAtMonochromePort", sim::machines::VgaAnalogColourAtMonochromePort, 6, 0xB000, 0},
    {"VgaAnalogMonochrome", sim::machines::VgaAnalogMonochrome, 6, 0xB000, 0},
    {"VgaAnalogColour", sim::machines::VgaAnalogColour, 7, 0xB800, 0},
    {"McgaAnalogMonochrome", sim::machines::McgaAnalogMonochrome, 8, 0xB800, 0},
    {"McgaAnalogColour", sim::machines::McgaAnalogColour, 9, 0xB800, 0},
    {"ColourGraphicsAdapterWithDisplayCombination", sim::machines::ColourGraphicsAdapterWithDisplayCombination, 9,
     0xB800, 0},
    {"VgaAnalogMonochromeAtColourPort", sim::machines::VgaAnalogMonochromeAtColourPort, 11, 0xB800, 0},
    // The segment of the EGA codes follows the CRT controller port.
    {"EgaColourModeAtTheMonochromePort", [] { return AtPort(sim::machines::EgaColour(0x09), 0x3B4); }, 5, 0xB000, 0},
    {"EgaColourSwitches6AtTheMonochromePort", [] { return AtPort(sim::machines::EgaColour(0x06), 0x3B4); }, 10,
     0xB000, 0},
    {"EgaMonochromeModeAtTheColourPort", [] { return AtPort(sim::machines::EgaMonochrome(0x0B), 0x3D4); }, 4, 0xB800,
     0},
    // Monochrome mode with switches 6 at a colour port falls through to the last step.
    {"EgaMonochromeSwitches6AtTheColourPort", [] { return AtPort(sim::machines::EgaMonochrome(0x06), 0x3D4); }, 3,
     0xB800, 0x3DA},
    // Other display combination codes go on to the EGA information or the last step.
    {"DisplayCode04WithEgaInformation", [] { return WithDisplayCode(sim::machines::EgaColour(0x09), 0x04); }, 5,
     0xB800, 0},
    {"DisplayCode0AMcgaDigitalColour", [] { return WithDisplayCode(sim::machines::McgaAnalogColour(), 0x0A); }, 9,
     0xB800, 0},
    {"DisplayCode01AtAColourPort", [] { return WithDisplayCode(sim::machines::ColourGraphicsAdapter(), 0x01); }, 9,
     0xB800, 0},
    {"DisplayCodeFFUnknown", [] { return WithDisplayCode(sim::machines::ColourGraphicsAdapter(), 0xFF); }, 9, 0xB800,
     0},
    {"DisplayCode0BWithEgaInformation", [] { return WithDisplayCode(sim::machines::EgaColour(0x06), 0x0B); }, 10,
     0xB800, 0},
};

class DetectionOn : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionOn, FindsTheDisplayTypeSegmentAndRetracePort) {
  const DetectionCase& c = GetParam();
  sim::Machine machine(c.machine());
  Detection first = RunDetection(machine);

  ASSERT_TRUE(first.outcome.ended);
  EXPECT_EQ(first.outcome.exitCode, 0);
  EXPECT_EQ(first.code, c.type);
  EXPECT_EQ(first.state.displayType, c.type);
  EXPECT_EQ(first.state.videoSegment, c.videoSegment);
  EXPECT_EQ(first.state.retracePort, c.retracePort);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST_P(DetectionOn, WritesNothingAndSetsNoVideoMode) {
  const DetectionCase& c = GetParam();
  sim::Machine machine(c.machine());
  machine.setCommandTail("");
  std::vector<uint8_t> before = tinct_tests::Snapshot(machine);
  RunDetection(machine);

  EXPECT_EQ(machine.record().count(Event::Kind::VideoWrite), 0u);
  EXPECT_EQ(machine.record().count(Event::Kind::LowMemoryWrite), 0u);
  EXPECT_EQ(machine.record().count(Event::Kind::InterruptFlag), 0u);
  for (const Event& event : machine.record().only(Event::Kind::Interrupt)) {
    if (event.vector != 0x10) continue;
    // Only the two information services.
    bool displayCombination = event.in.ax == 0x1A00;
    bool egaInformation = event.in.ah == 0x12 && event.in.bl == 0x10;
    EXPECT_TRUE(displayCombination || egaInformation) << "INT 10h AX=" << std::hex << event.in.ax;
  }
  // Only the program's own data may change.
  EXPECT_EQ(tinct_tests::FirstChangeOutside(machine, before, {tinct_tests::ProgramArea(machine)}), -1);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST_P(DetectionOn, SecondCallReadsNothingAndChangesNothingEvenAfterAModeChange) {
  const DetectionCase& c = GetParam();
  sim::Machine machine(c.machine());
  Detection second{};
  size_t eventsAfterFirst = 0;
  std::vector<uint8_t> memoryAfterFirst;
  RunFlow(machine, [&] {
    Detect();
    machine.setVideoMode(1);
    eventsAfterFirst = machine.record().events().size();
    memoryAfterFirst = tinct_tests::Snapshot(machine);
    second = Detect();
  });

  EXPECT_EQ(second.code, c.type);
  EXPECT_EQ(second.state.displayType, c.type);
  EXPECT_EQ(second.state.videoSegment, c.videoSegment);
  EXPECT_EQ(second.state.retracePort, c.retracePort);
  // Between the two calls' ends only the end of the program happened: one INT 21h.
  const std::vector<Event>& events = machine.record().events();
  ASSERT_GE(events.size(), eventsAfterFirst);
  for (size_t i = eventsAfterFirst; i < events.size(); ++i) {
    EXPECT_NE(events[i].kind, Event::Kind::PortRead) << "event " << i;
    EXPECT_NE(events[i].kind, Event::Kind::VideoWrite) << "event " << i;
    EXPECT_NE(events[i].kind, Event::Kind::LowMemoryWrite) << "event " << i;
    if (events[i].kind == Event::Kind::Interrupt) {
      EXPECT_EQ(events[i].vector, 0x21) << "event " << i;
      EXPECT_EQ(events[i].in.ah, 0x4C) << "event " << i;
    }
  }
  EXPECT_EQ(tinct_tests::FirstChangeOutside(machine, memoryAfterFirst, {tinct_tests::ProgramArea(machine)}), -1);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Machines, DetectionOn, ::testing::ValuesIn(Machines), CaseName<DetectionCase>);

TEST(DetectionReachesEveryType, AllElevenCodesAppearInTheMachineTable) {
  bool seen[12] = {};
  for (const DetectionCase& c : Machines) {
    sim::Machine machine(c.machine());
    int16_t code = RunDetection(machine).code;
    ASSERT_GE(code, 1) << c.name;
    ASSERT_LE(code, 11) << c.name;
    seen[code] = true;
  }
  for (int code = 1; code <= 11; ++code) EXPECT_TRUE(seen[code]) << "display type " << code;
}

// --- The Hercules test ------------------------------------------------------

struct SteadyStatusCase {
  const char* name;
  sim::MachineConfig (*machine)();
};

class SteadyVerticalSyncAtTheMonochromePort : public ::testing::TestWithParam<SteadyStatusCase> {};

TEST_P(SteadyVerticalSyncAtTheMonochromePort, ReadsPort3BAhExactly32769Times) {
  sim::Machine machine(GetParam().machine());
  RunDetection(machine);

  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3BA), 32769u);
  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3DA), 0u);
  // Every read precedes the first BIOS call of the detection.
  bool biosCalled = false;
  for (const Event& event : machine.record().events()) {
    if (event.kind == Event::Kind::Interrupt && event.vector == 0x10) biosCalled = true;
    if (event.kind == Event::Kind::PortRead) {
      EXPECT_FALSE(biosCalled) << "port read after a BIOS call";
    }
  }
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, SteadyVerticalSyncAtTheMonochromePort,
    ::testing::Values(SteadyStatusCase{"MonochromeDisplayAdapter", sim::machines::MonochromeDisplayAdapter},
                      SteadyStatusCase{"EgaMonochrome", [] { return sim::machines::EgaMonochrome(0x0B); }},
                      SteadyStatusCase{"VgaAnalogMonochrome", sim::machines::VgaAnalogMonochrome},
                      SteadyStatusCase{"VgaAnalogColourAtMonochromePort",
                                       sim::machines::VgaAnalogColourAtMonochromePort}),
    CaseName<SteadyStatusCase>);

TEST(DetectionOnAHerculesCard, StopsAtTheFirstChangeOfBit7BeforeAnyBiosCall) {
  sim::Machine machine(sim::machines::HerculesCard());
  EXPECT_EQ(RunDetection(machine).code, 2);
  EXPECT_EQ(tinct_tests::VideoInterrupts(machine), 0u);
  std::vector<Event> reads = machine.record().only(Event::Kind::PortRead);
  ASSERT_GE(reads.size(), 2u);
  ASSERT_LE(reads.size(), 32769u);
  uint8_t noted = reads.front().value & 0x80;
  for (size_t i = 0; i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].port, 0x3BA) << "read " << i;
    if (i + 1 < reads.size()) {
      ASSERT_EQ(reads[i].value & 0x80, noted) << "bit 7 changed at read " << i << " but the test went on";
    }
  }
  EXPECT_NE(reads.back().value & 0x80, noted);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(DetectionOnColourPorts, NeverReadsTheMonochromeStatusPort) {
  for (auto make : {sim::machines::ColourGraphicsAdapter, sim::machines::VgaAnalogColour,
                    sim::machines::McgaAnalogColour}) {
    sim::Machine machine(make());
    RunDetection(machine);
    EXPECT_EQ(tinct_tests::PortReads(machine, 0x3BA), 0u) << machine.video().name;
    EXPECT_EQ(machine.unexpectedCalls(), 0u);
  }
}

// The monochrome controller is recognised by the low byte B4h of the port word alone.
TEST(DetectionReadsOnlyTheLowByteOfTheCrtPort, A_B4hLowByteWithAnotherHighByteCountsAsMonochrome) {
  sim::Machine machine(sim::machines::MonochromeDisplayAdapter());
  machine.physWriteWord(addresses::CrtControllerPort, 0x05B4);
  Detection first = RunDetection(machine);
  EXPECT_EQ(first.code, 1);
  EXPECT_EQ(first.state.videoSegment, 0xB000);
  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3BA), 32769u);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(DetectionReadsOnlyTheLowByteOfTheCrtPort, AnyOtherLowByteCountsAsColour) {
  sim::Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.physWriteWord(addresses::CrtControllerPort, 0x03B5);
  Detection first = RunDetection(machine);
  EXPECT_EQ(first.code, 3);
  EXPECT_EQ(first.state.videoSegment, 0xB800);
  EXPECT_EQ(first.state.retracePort, 0x3DA);
  EXPECT_EQ(tinct_tests::PortReads(machine, 0x3BA), 0u);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

}  // namespace
