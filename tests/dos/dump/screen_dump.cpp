// SCRDUMP.EXE, a test-only DOS program: writes to standard output the BIOS
// data area (0040:0000, 256 bytes), then page 0 of colour text memory
// (B800:0000, 4,000 bytes), then page 0 of monochrome text memory
// (B000:0000, 4,000 bytes), so that a test can read back what a program left
// on a real or emulated PC.
#include <cstdint>

#include "platform/pc.h"
#include "platform/platform.h"

namespace {

constexpr uint16_t PageBytes = 4000;
constexpr uint16_t ChunkBytes = 500;
uint8_t chunk[ChunkBytes];

void dump(uint16_t segment, uint16_t length) {
  for (uint16_t done = 0; done < length; done += ChunkBytes) {
    uint16_t count = length - done < ChunkBytes ? length - done : ChunkBytes;
    for (uint16_t i = 0; i < count; ++i) chunk[i] = platform::readByte(segment, done + i);
    platform::Registers in, out;
    in.ah = pc::WriteHandle;
    in.bx = pc::StandardOutputHandle;
    in.cx = count;
    platform::FarAddress buffer = platform::dataAddress(chunk, count);
    in.ds = buffer.segment;
    in.dx = buffer.offset;
    platform::callInterrupt(pc::DosService, in, out);
  }
}

}  // namespace

extern "C" [[noreturn]] void ProgramEntry() {
  dump(pc::BiosDataSegment, 256);
  dump(pc::ColourVideoSegment, PageBytes);
  dump(pc::MonochromeVideoSegment, PageBytes);
  platform::Registers in, out;
  in.ah = pc::EndProcess;
  platform::callInterrupt(pc::DosService, in, out);
  for (;;) {
  }
}
