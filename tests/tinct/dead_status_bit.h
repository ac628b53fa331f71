// TINCT's paint on a colour graphics adapter whose status bit never changes:
// the machines, and what the record of such a run must show. Shared by the
// simulated build's tests and the two-build agreement.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/configuration.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "sim/record.h"

namespace tinct_tests {

// A CGA whose bit 0 of port 3DAh always reads 0: the display seems to draw forever.
inline sim::MachineConfig ColourGraphicsAdapterStuckAt0() {
  sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
  config.video.retraceSignal = sim::StatusSignal::StuckLow;
  return config;
}

// A CGA whose bit 0 of port 3DAh always reads 1, as an undecoded port reading FFh does.
inline sim::MachineConfig ColourGraphicsAdapterStuckAt1() {
  sim::MachineConfig config = sim::machines::ColourGraphicsAdapter();
  config.video.retraceSignal = sim::StatusSignal::StuckHigh;
  return config;
}

struct DeadStatusBitCase {
  const char* name;
  sim::MachineConfig (*machine)();
  // Reads of 3DAh in the whole run: the first wait for a retrace gives up
  // after 65,535 reads and ends the waiting for every later cell.
  size_t statusReads;
  // Of those, the reads made with interrupts masked: all of one wait, or none.
  size_t maskedReads;
};

inline void PrintTo(const DeadStatusBitCase& c, std::ostream* os) { *os << c.name; }

// Stuck at 0, the first cell's wait for 0 ends at its first read and its
// masked wait for 1 gives up. Stuck at 1, its unmasked wait for 0 gives up
// and nothing is ever masked.
inline const DeadStatusBitCase DeadStatusBitCases[] = {
    {"StuckAt0", ColourGraphicsAdapterStuckAt0, 65536, 65535},
    {"StuckAt1", ColourGraphicsAdapterStuckAt1, 65535, 0},
};

// The one masked wait reads 3DAh at most 65,535 times, one clock each, which
// is less than one tick: at most one tick request arrives while it lasts, and
// the interrupt controller holds that one until interrupts are taken again.
static_assert(65535 * sim::Machine::PortReadCost < sim::Machine::ClocksPerTick);

// Checks the record and memory of a `TINCT G` run on `c`'s machine: every
// cell of rows 1 to 23 painted bright green, the status reads of one wait,
// interrupts masked across at most that one wait, and no timer tick lost.
inline void ExpectGreenPaintOnADeadStatusBit(const sim::Machine& machine, const DeadStatusBitCase& c) {
  for (uint32_t offset = 0; offset < 3680; offset += 2) {
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset), 219) << "character at offset " << offset;
    ASSERT_EQ(machine.physReadByte(0xB8000 + offset + 1), 10) << "attribute at offset " << offset + 1;
  }

  size_t statusReads = 0;
  size_t maskedReads = 0;
  size_t maskedStretches = 0;
  size_t maskedWrites = 0;
  bool masked = false;
  size_t readsInThisStretch = 0;
  for (const sim::Event& event : machine.record().events()) {
    switch (event.kind) {
      case sim::Event::Kind::PortRead:
        ASSERT_EQ(event.port, 0x3DA);
        ++statusReads;
        if (masked) {
          ++maskedReads;
          ++readsInThisStretch;
        }
        break;
      case sim::Event::Kind::InterruptFlag:
        if (!event.interruptsEnabled) {
          ASSERT_FALSE(masked) << "masked twice";
          masked = true;
          readsInThisStretch = 0;
        } else if (masked) {
          masked = false;
          // One wait is at most 65,535 reads: a second wait inside the same
          // stretch would take it past that.
          ASSERT_LE(readsInThisStretch, 65535u) << "masked across more than one wait";
          maskedStretches += readsInThisStretch > 0;
        }
        break;
      case sim::Event::Kind::VideoWrite:
        maskedWrites += !event.interruptsEnabled;
        break;
      default:
        break;
    }
  }
  EXPECT_FALSE(masked);
  EXPECT_TRUE(machine.interruptsEnabled());
  EXPECT_EQ(statusReads, c.statusReads);
  EXPECT_EQ(maskedReads, c.maskedReads);
  EXPECT_EQ(maskedStretches, c.maskedReads > 0 ? 1u : 0u) << "stretches of masked waiting";
  // Only the cell after a masked wait is written masked: its two bytes.
  EXPECT_EQ(maskedWrites, c.maskedReads > 0 ? 2u : 0u);
  // The masked wait is shorter than a tick, so the controller never holds a
  // second request; any loss means interrupts stayed masked past that wait.
  EXPECT_EQ(machine.lostTicks(), 0u) << "timer ticks lost";
}

}  // namespace tinct_tests
