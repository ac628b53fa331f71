/* SCRDUMP.EXE, a test-only DOS program: writes to standard output the BIOS
   data area (0040:0000, 256 bytes), then page 0 of colour text memory
   (B800:0000, 4,000 bytes), then page 0 of monochrome text memory
   (B000:0000, 4,000 bytes), so that a test can read back what a program left
   on a real or emulated PC. */
#include "platform/pc.h"
#include "platform/platform.h"

#define PageBytes ((uint16_t)4000)
#define ChunkBytes ((uint16_t)500)

static uint8_t chunk[ChunkBytes];
static Registers registers;

static void Dump(uint16_t segment, uint16_t length) {
  uint16_t done;
  uint16_t i;
  FarAddress buffer;
  for (done = 0; done < length; done = (uint16_t)(done + ChunkBytes)) {
    uint16_t count = (uint16_t)(length - done) < ChunkBytes ? (uint16_t)(length - done) : ChunkBytes;
    for (i = 0; i < count; ++i) chunk[i] = ReadRealByte(segment, (uint16_t)(done + i));
    DataAddress(chunk, count, &buffer);
    memset((void *)&registers, 0, sizeof registers);
    registers.ax = BytePair(WriteHandle, 0);
    registers.bx = StandardOutputHandle;
    registers.cx = count;
    registers.ds = buffer.segment;
    registers.dx = buffer.offset;
    CallInterrupt(DosService, &registers, &registers);
  }
}

void ProgramEntry(void) {
  Dump(BiosDataSegment, 256);
  Dump(ColourVideoSegment, PageBytes);
  Dump(MonochromeVideoSegment, PageBytes);
  memset((void *)&registers, 0, sizeof registers);
  registers.ax = BytePair(EndProcess, 0);
  CallInterrupt(DosService, &registers, &registers);
  for (;;) {
  }
}
