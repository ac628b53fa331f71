/* The seam between the program code and the machine it runs on. The DOS build
   implements it with a few instructions of 8086 assembly each
   (platform/dos/seam.s); the simulated and terminal builds forward every call
   to a simulated PC (platform/sim/hosted.cpp). */
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include "platform/pc.h"
#include "platform/subset.h"

/* The registers of an interrupt call. The program code reads the byte
   registers through HighByte and LowByte; the native side also has them as
   fields (al, ah ...), sharing the words' bytes, and a zero start. */
#ifdef __cplusplus
#define REGISTER_PAIR(word, low, high) \
  union {                              \
    uint16_t word = 0;                 \
    struct {                           \
      uint8_t low, high;               \
    };                                 \
  }
#define REGISTER_START = 0
#else
#define REGISTER_PAIR(word, low, high) uint16_t word
#define REGISTER_START
#endif

struct Registers {
  REGISTER_PAIR(ax, al, ah);
  REGISTER_PAIR(bx, bl, bh);
  REGISTER_PAIR(cx, cl, ch);
  REGISTER_PAIR(dx, dl, dh);
  uint16_t si REGISTER_START;
  uint16_t di REGISTER_START;
  uint16_t ds REGISTER_START;
  uint16_t es REGISTER_START;
  uint16_t flags REGISTER_START;
#ifdef __cplusplus
  bool carry() const { return (flags & CarryFlag) != 0; }
  bool zero() const { return (flags & ZeroFlag) != 0; }
  // What a service does to answer in a flag.
  void setFlag(uint16_t flag, bool on) { flags = static_cast<uint16_t>(on ? flags | flag : flags & ~flag); }
  bool operator==(const Registers& other) const {
    return ax == other.ax && bx == other.bx && cx == other.cx && dx == other.dx && si == other.si &&
           di == other.di && ds == other.ds && es == other.es && flags == other.flags;
  }
#endif
};
typedef struct Registers Registers;

#define LowByte(word) ((uint8_t)(word))
#define HighByte(word) ((uint8_t)((uint16_t)(word) >> 8))
#define BytePair(high, low) ((uint16_t)((uint16_t)(high) << 8 | (uint8_t)(low)))

struct FarAddress {
  uint16_t segment;
  uint16_t offset;
};
typedef struct FarAddress FarAddress;

/* INT `vector` with the registers of `in`; `out` receives what the service
   returned. Both may be the same registers. */
void CallInterrupt(uint8_t vector, const Registers *in, Registers *out);

/* Real-mode memory, linear address segment * 16 + offset; the offset wraps
   within its segment. */
uint8_t ReadRealByte(uint16_t segment, uint16_t offset);
void WriteRealByte(uint16_t segment, uint16_t offset, uint8_t value);
void WriteRealWord(uint16_t segment, uint16_t offset, uint16_t value);
/* `count` copies of `value` from `segment`:`offset` up, as one string store. */
void FillRealWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count);

/* One cell of video memory written at the start of a display retrace: reads
   `port` until bit 0 is 0, then with interrupts masked until it is 1, and
   stores `cell` at `segment`:`offset` (its low byte alone when
   `characterOnly`); interrupts are enabled again right after the store. Each
   wait gives up after `reads` reads, and the cell is then written at once.
   True when both waits saw their level. */
bool WriteCellInRetrace(uint16_t port, uint16_t segment, uint16_t offset, uint16_t cell, bool characterOnly,
                        uint16_t reads);

uint8_t ReadPort(uint16_t port);

void DisableInterrupts(void);
void EnableInterrupts(void);

/* The segment of the program segment prefix, as DOS passed it at start. */
uint16_t PrefixSegment(void);

/* Paragraphs from the program segment prefix to the top of the stack: what the
   program keeps of its memory block. */
uint16_t ResidentParagraphs(void);

/* The segment:offset under which a service that takes a buffer (DS:DX) sees
   `length` bytes of the program's own data starting at `bytes`. */
void DataAddress(const void *bytes, uint16_t length, FarAddress *address);

/* The string space: 32,768 bytes of the program's own memory that the
   start-up does not clear. On DOS it is the memory just past the
   uninitialised data, whose end ld86 marks as _end (make_exe counts it into
   the program's allocation). */
/* Under bcc 32768 is beyond an int: the size is a 16-bit unsigned value. */
#define StringSpaceSize ((uint16_t)32768u)
#ifdef __BCC__
extern uint8_t _end[];
#define StringSpaceBytes _end
#else
extern uint8_t StringSpaceBytes[];
#endif

#endif
