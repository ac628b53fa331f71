// The seam between the program code and the machine it runs on. The DOS build
// implements it with a few instructions each; the simulated and terminal builds
// forward every call to a simulated PC.
#pragma once

#include <cstdint>

namespace platform {

// The general registers of an interrupt call, with the byte views that BIOS
// and DOS services use.
struct Registers {
  union {
    uint16_t ax = 0;
    struct { uint8_t al, ah; };
  };
  union {
    uint16_t bx = 0;
    struct { uint8_t bl, bh; };
  };
  union {
    uint16_t cx = 0;
    struct { uint8_t cl, ch; };
  };
  union {
    uint16_t dx = 0;
    struct { uint8_t dl, dh; };
  };
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t ds = 0;
  uint16_t es = 0;
  uint16_t flags = 0;

  static constexpr uint16_t CarryFlag = 0x0001;
  static constexpr uint16_t ZeroFlag = 0x0040;
  static constexpr uint16_t InterruptFlag = 0x0200;

  bool carry() const { return (flags & CarryFlag) != 0; }
  bool zero() const { return (flags & ZeroFlag) != 0; }
  // What a service does to answer in a flag.
  void setFlag(uint16_t flag, bool on) { flags = static_cast<uint16_t>(on ? flags | flag : flags & ~flag); }

  bool operator==(const Registers& other) const {
    return ax == other.ax && bx == other.bx && cx == other.cx && dx == other.dx && si == other.si &&
           di == other.di && ds == other.ds && es == other.es && flags == other.flags;
  }
};

struct FarAddress {
  uint16_t segment;
  uint16_t offset;
};

// INT vector with the registers of `in`; `out` receives what the service
// returned. Both may name the same registers.
void callInterrupt(uint8_t vector, const Registers& in, Registers& out);

}  // namespace platform

#if defined(PLATFORM_DOS)
// On DOS the small accessors are a few instructions each, inlined where they are used.
#include "platform/dos/accessors.h"
#else
namespace platform {

// Real-mode memory: linear address segment * 16 + offset.
uint8_t readByte(uint16_t segment, uint16_t offset);
void writeByte(uint16_t segment, uint16_t offset, uint8_t value);
void writeWord(uint16_t segment, uint16_t offset, uint16_t value);
// `count` copies of `value` from `segment`:`offset` up: the word writes of a
// loop, which the DOS build makes as one string store.
inline void fillWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  for (; count != 0; --count, offset += 2) writeWord(segment, offset, value);
}

uint8_t readPort(uint16_t port);

void disableInterrupts();
void enableInterrupts();

// The segment of the program segment prefix, as recorded at start.
uint16_t programSegmentPrefix();

// Paragraphs from the program segment prefix to the top of the stack: what the
// program keeps of its memory block.
uint16_t residentParagraphs();

// The segment:offset under which a service that takes a buffer (DS:DX) sees
// `length` bytes of the program's own data starting at `bytes`.
FarAddress dataAddress(const void* bytes, uint16_t length);

}  // namespace platform
#endif

// Program-wide variables that must start zeroed on every run are placed in
// one section, so that the start-up can clear them in one sweep.
#define PROGRAM_STATE __attribute__((section("program_state")))

// Program memory that is always written before it is read, so the start-up
// need not clear it.
#define PROGRAM_SCRATCH __attribute__((section("program_scratch")))
