// Loads a DOS executable into a simulated PC's memory as DOS loads it: an MZ
// executable at PSP+10h with its relocations applied, a COM program at
// PSP:0100h, each below the top of memory that the PSP names.
#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "sim/machine.h"

namespace emulator {

// The registers DOS starts a program with.
struct EntryState {
  uint16_t cs = 0, ip = 0, ss = 0, sp = 0, ds = 0, es = 0;
  uint16_t loadSegment = 0;      // where the image starts
  uint16_t imageParagraphs = 0;  // of the load image
};

// Copies `file` into the machine below the top of memory that its PSP names,
// as DOS does: MZ at PSP+10h with its relocations applied, COM at PSP:0100h.
// When DOS refuses it, why, and DOS's error code in `dosError` (8 = not
// enough memory, 11 = bad format).
base::Result<EntryState> Load(sim::Machine& machine, const std::vector<uint8_t>& file, uint16_t& dosError);

}  // namespace emulator
