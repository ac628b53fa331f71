// The start-up of the DOS executables: what they ask DOS for, what DOS must
// have for them, and that they do not depend on what memory held before.
#include <gtest/gtest.h>

#include "emulator/runner.h"
#include "platform/sim/hosted.h"
#include "sim/machines.h"
#include "tests/dos/dos_fixture.h"
#include "tests/support/case_table.h"

namespace dostest {
namespace {

using case_table::CaseName;
using case_table::PrintTo;

constexpr uint16_t Psp = 0x0800;  // where the machines seed the PSP

struct StartupCase {
  const char* name;
  Program program;
  const char* tail;
};

const StartupCase Programs[] = {
    {"Vestra", Program::Vestra, " /3"},
    {"Tinct", Program::Tinct, " RED"},
};

class Startup : public ::testing::TestWithParam<StartupCase> {
 protected:
  std::vector<uint8_t> exe = Executable(GetParam().program);
  mz::Header header = ReadHeader(exe);

  // Paragraphs of the load image, read from the header fields.
  uint16_t imageParagraphs() const {
    uint32_t bytes = header.pages * 512u - (header.lastPageBytes ? 512u - header.lastPageBytes : 0u);
    return static_cast<uint16_t>((bytes - header.headerParagraphs * 16u + 15) / 16);
  }
  // The PSP, the image and the minimum allocation: what DOS must find free.
  uint16_t neededParagraphs() const { return 0x10 + imageParagraphs() + header.minimumAllocation; }

  sim::MachineConfig withMemoryTop(uint16_t top) const {
    sim::MachineConfig config = sim::machines::VgaAnalogColour();
    config.memoryTopSegment = top;
    return config;
  }
};

TEST_P(Startup, HeaderAsksForTheStackAtTheTopOfTheMinimumAllocation) {
  EXPECT_EQ(header.relocations, 0);
  EXPECT_EQ(header.stackSegment, 0);
  // The stack's top is the last byte of the minimum allocation, within the one segment.
  EXPECT_EQ(header.stackPointer, (imageParagraphs() + header.minimumAllocation) * 16u);
  // Zero data, the 32 KiB string space and the 1,024-byte stack lie beyond the image.
  EXPECT_GE(header.minimumAllocation * 16u, 32768u + 1024u);
}

TEST_P(Startup, ResizeKeepsExactlyTheParagraphsUpToTheTopOfTheStack) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setCommandTail(GetParam().tail);
  emulator::Outcome outcome = emulator::Run(machine, exe, On8086());
  ASSERT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  ASSERT_TRUE(machine.resizeRequest().has_value());
  EXPECT_EQ(machine.resizeRequest()->segment, Psp);
  EXPECT_EQ(machine.resizeRequest()->paragraphs, 0x10 + header.stackPointer / 16);
  EXPECT_EQ(machine.resizeRequest()->paragraphs, neededParagraphs());
}

TEST_P(Startup, RunsWhenTheBlockHoldsExactlyTheMinimumAllocation) {
  sim::Machine machine(withMemoryTop(Psp + neededParagraphs()));
  machine.setCommandTail(GetParam().tail);
  emulator::Outcome outcome = emulator::Run(machine, exe, On8086());
  EXPECT_EQ(outcome.stop, emulator::Stop::Ended) << outcome.detail;
  EXPECT_EQ(outcome.exitCode, std::optional<uint8_t>(0));
}

TEST_P(Startup, RefusedWhenOneParagraphIsMissing) {
  sim::Machine machine(withMemoryTop(Psp + neededParagraphs() - 1));
  machine.setCommandTail(GetParam().tail);
  emulator::Outcome outcome = emulator::Run(machine, exe, On8086());
  EXPECT_EQ(outcome.stop, emulator::Stop::LoadRefused);
  EXPECT_EQ(outcome.loadError, 8);  // not enough memory
  EXPECT_EQ(outcome.instructions, 0u);
  EXPECT_TRUE(machine.record().events().empty());
}

// DOS does not clear the memory it gives a program: the start-up must clear
// the zero-initialised data itself, so leftovers change nothing.
TEST_P(Startup, LeftoversInMemoryChangeNothing) {
  sim::Machine clean(sim::machines::VgaAnalogColour());
  sim::Machine dirty(sim::machines::VgaAnalogColour());
  for (sim::Machine* m : {&clean, &dirty}) m->setCommandTail(GetParam().tail);
  for (uint32_t a = sim::Machine::linear(Psp + 0x10, 0); a < 0xA0000; ++a) dirty.physWriteByte(a, 0xA5 ^ (a & 0xFF));
  emulator::Outcome cleanRun = emulator::Run(clean, exe, On8086());
  emulator::Outcome dirtyRun = emulator::Run(dirty, exe, On8086());
  ASSERT_EQ(dirtyRun.stop, emulator::Stop::Ended) << dirtyRun.detail;
  EXPECT_EQ(dirtyRun.instructions, cleanRun.instructions);
  EXPECT_EQ(dirty.standardOutput().bytes(), clean.standardOutput().bytes());
  for (uint32_t a = 0; a < 0x500; ++a) ASSERT_EQ(dirty.physReadByte(a), clean.physReadByte(a)) << std::hex << a;
  for (uint32_t a = 0xB8000; a < 0xB8FA0; ++a) ASSERT_EQ(dirty.physReadByte(a), clean.physReadByte(a)) << std::hex << a;
}

INSTANTIATE_TEST_SUITE_P(Programs, Startup, ::testing::ValuesIn(Programs), CaseName<StartupCase>);

}  // namespace
}  // namespace dostest
