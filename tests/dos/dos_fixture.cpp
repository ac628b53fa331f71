#include "tests/support/file_bytes.h"
#include "tests/dos/dos_fixture.h"

#include <algorithm>
#include <cstring>

#include "emulator/runner.h"
#include "platform/pc.h"
#include "runtime/process.h"
#include "tinct/colour_clear.h"
#include "vestra/port_table.h"

namespace dostest {

namespace {

// The flags a service answers in; every other flag of an INT's registers is
// whatever the compiled code left there, which differs between the builds.
uint16_t answeredFlags(const sim::Event& e) {
  if (e.vector != DosService) return 0;
  uint8_t function = e.in.ah;
  if (function == WriteHandle || function == ResizeMemoryBlock) return CarryFlag;
  if (function == DirectConsoleIo) return ZeroFlag;
  return 0;
}

// The native build hands DOS a copy of the text in the machine's memory, the
// DOS build its own data: DS:DX of a write differ, the bytes written do not.
bool isWrite(const sim::Event& e) { return e.vector == DosService && e.in.ah == WriteHandle; }

std::string describe(const Registers& r) {
  char text[128];
  std::snprintf(text, sizeof text, "AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X DS=%04X ES=%04X F=%04X", r.ax,
                r.bx, r.cx, r.dx, r.si, r.di, r.ds, r.es, r.flags);
  return text;
}

void expectSameRegisters(const Registers& a, const Registers& b, bool write, uint16_t flags,
                         const std::string& where) {
  Registers x = a, y = b;
  if (write) x.ds = y.ds = x.dx = y.dx = 0;
  x.flags &= flags;
  y.flags &= flags;
  EXPECT_EQ(x, y) << where << "\n  emulated: " << describe(a) << "\n  native:   " << describe(b);
}

}  // namespace

std::string ExecutablePath(Program program) {
  return std::string(DOS_OUTPUT_DIR) + (program == Program::Tinct ? "/TINCT.EXE" : "/VESTRA.EXE");
}

std::vector<uint8_t> Executable(Program program) {
  auto bytes = file_bytes::Read(ExecutablePath(program));
  EXPECT_TRUE(bytes.has_value()) << "cannot read " << ExecutablePath(program);
  return bytes.value_or(std::vector<uint8_t>{});
}

void (*NativeEntry(Program program))() {
  if (program == Program::Tinct) return [] { StartProgram(ColourClearMain); };
  return [] { StartProgram(PortTableMain); };
}

mz::Header ReadHeader(const std::vector<uint8_t>& exe) {
  mz::Header header{};
  EXPECT_GE(exe.size(), sizeof header) << "the file is shorter than an MZ header";
  std::memcpy(&header, exe.data(), std::min(exe.size(), sizeof header));
  return header;
}

void ExpectSameRun(sim::Machine& emulated, sim::Machine& native) {
  EXPECT_EQ(emulated.exitCode(), native.exitCode());
  EXPECT_EQ(emulated.standardOutput().bytes(), native.standardOutput().bytes());

  // The interrupt table, the BIOS data area and video memory, byte for byte.
  for (auto [begin, end] : {std::pair<uint32_t, uint32_t>{0, 0x500}, {0xA0000, 0xC0000}}) {
    int differences = 0;
    for (uint32_t a = begin; a < end && differences < 8; ++a) {
      if (emulated.physReadByte(a) != native.physReadByte(a)) {
        ++differences;
        ADD_FAILURE() << "memory differs at " << std::hex << a << ": emulated " << int(emulated.physReadByte(a))
                      << ", native " << int(native.physReadByte(a));
      }
    }
  }
  EXPECT_EQ(emulated.clock(), native.clock()) << "simulated time";
  EXPECT_EQ(emulated.resizeRequest().has_value(), native.resizeRequest().has_value());

  const std::vector<sim::Event>& e = emulated.record().events();
  const std::vector<sim::Event>& n = native.record().events();
  // DOS sets the stack from the header before the first instruction, so the
  // start-up has no stack to change and no reason to mask interrupts: both
  // runs record the same events from the first.
  ASSERT_EQ(e.size(), n.size()) << "number of events";
  for (size_t i = 0; i < n.size(); ++i) {
    const sim::Event& a = e[i];
    const sim::Event& b = n[i];
    std::string where = "event " + std::to_string(i);
    ASSERT_EQ(static_cast<int>(a.kind), static_cast<int>(b.kind)) << where;
    switch (a.kind) {
      case sim::Event::Kind::Interrupt:
      case sim::Event::Kind::Unexpected:
        ASSERT_EQ(a.vector, b.vector) << where;
        expectSameRegisters(a.in, b.in, isWrite(a), 0, where + " registers in");
        expectSameRegisters(a.out, b.out, isWrite(a), answeredFlags(a), where + " registers out");
        EXPECT_EQ(a.tick, b.tick) << where;
        break;
      case sim::Event::Kind::PortRead:
        EXPECT_EQ(a.port, b.port) << where;
        EXPECT_EQ(a.value, b.value) << where;
        break;
      case sim::Event::Kind::Bell:
        EXPECT_EQ(a.tick, b.tick) << where;
        break;
      case sim::Event::Kind::StandardOutput:
        EXPECT_EQ(a.bytes, b.bytes) << where;
        break;
      default:  // memory writes and the interrupt flag
        EXPECT_EQ(a.address, b.address) << where;
        EXPECT_EQ(a.value, b.value) << where;
        EXPECT_EQ(a.interruptsEnabled, b.interruptsEnabled) << where;
        break;
    }
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) {
      if (i > 0) return;  // the first difference says it; the rest follow from it
    }
  }
}

}  // namespace dostest
