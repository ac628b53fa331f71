// Runs TINCT on a simulated PC, and reads back what the machine recorded. A
// test's own main flow over TINCT's routines runs through
// program_runner::RunFlow.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/hosted.h"
#include "runtime/process.h"
#include "sim/machine.h"
#include "sim/record.h"
#include "tests/support/program_runner.h"
#include "tinct/colour_clear.h"

namespace tinct_tests {

using program_runner::Lines;

inline hosted::Outcome RunTinct(sim::Machine& machine, const std::string& tail) {
  machine.setCommandTail(tail);
  return hosted::RunProgram(machine, [] { StartProgram(ColourClearMain); });
}

inline std::vector<sim::Event> EventsOf(const sim::Machine& machine, sim::Event::Kind kind) {
  return machine.record().only(kind);
}

inline size_t PortReads(const sim::Machine& machine, uint16_t port) {
  size_t reads = 0;
  for (const sim::Event& event : machine.record().events()) {
    reads += event.kind == sim::Event::Kind::PortRead && event.port == port;
  }
  return reads;
}

inline size_t VideoInterrupts(const sim::Machine& machine) {
  size_t calls = 0;
  for (const sim::Event& event : machine.record().events()) {
    calls += event.kind == sim::Event::Kind::Interrupt && event.vector == 0x10;
  }
  return calls;
}

// A range of linear addresses, [from, to).
struct Range {
  uint32_t from;
  uint32_t to;
};

// The program's own data: the PSP and the data segment after it, where the
// machine copies what the program hands to DOS.
inline Range ProgramArea(const sim::Machine& machine) {
  uint32_t start = sim::Machine::linear(machine.programSegmentPrefix(), 0);
  return {start, start + 0x10000};
}

// The first address below `before.size()` whose byte differs from `before`
// and lies in none of `allowed`; -1 when there is none.
inline int64_t FirstChangeOutside(const sim::Machine& machine, const std::vector<uint8_t>& before,
                                  std::vector<Range> allowed) {
  const uint8_t* now = machine.memory().data();
  uint32_t address = 0;
  uint32_t end = static_cast<uint32_t>(before.size());
  while (address < end) {
    uint32_t next = end;
    bool skip = false;
    for (const Range& range : allowed) {
      if (address >= range.from && address < range.to) {
        skip = true;
        next = range.to < end ? range.to : end;
        break;
      }
      if (range.from > address && range.from < next) next = range.from;
    }
    if (!skip && std::memcmp(now + address, before.data() + address, next - address) != 0) {
      for (uint32_t a = address; a < next; ++a) {
        if (now[a] != before[a]) return a;
      }
    }
    address = next;
  }
  return -1;
}

inline std::vector<uint8_t> Snapshot(const sim::Machine& machine) {
  return std::vector<uint8_t>(machine.memory().begin(), machine.memory().end());
}

}  // namespace tinct_tests
