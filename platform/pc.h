/* Addresses, ports and service numbers of the IBM PC, its BIOS and MS-DOS that
   the programs and the simulated PC use, each once, in address order. */
#ifndef PLATFORM_PC_H
#define PLATFORM_PC_H

#include "platform/subset.h"

/* A named constant: typed under g++; under bcc an enumeration constant, which
   an 8086 program uses as an immediate. Facts only the simulated PC needs,
   some beyond 16 bits, exist only under g++. */
#ifdef __cplusplus
#define PC_CONSTANT(type, name, value) constexpr type name = value;
#define PC_HOST_CONSTANT(type, name, value) constexpr type name = value;
#else
#define PC_CONSTANT(type, name, value) enum { name = value };
#define PC_HOST_CONSTANT(type, name, value)
#endif

/* --- Memory */

/* Real-mode segments. */
PC_CONSTANT(uint16_t, InterruptTableSegment, 0x0000)
PC_CONSTANT(uint16_t, BiosDataSegment, 0x0040)
PC_CONSTANT(uint16_t, MonochromeVideoSegment, 0xB000)
PC_CONSTANT(uint16_t, ColourVideoSegment, 0xB800)

/* The linear address of segment:offset. */
#ifdef __cplusplus
constexpr uint32_t LinearAddress(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}
#endif

/* Regions of the address space, linear, [start, end). */
PC_HOST_CONSTANT(uint32_t, LowMemoryEnd, 0x00500) /* the interrupt table and the BIOS data area */
PC_HOST_CONSTANT(uint32_t, VideoMemoryStart, 0xA0000) /* adapters' memory, graphics and text */
PC_HOST_CONSTANT(uint32_t, VideoMemoryEnd, 0xC0000)

/* BIOS data area, offsets in segment 0040h. */
PC_CONSTANT(uint16_t, SerialPortTable, 0x0000) /* 4 words, COM1 to COM4 */
PC_CONSTANT(uint16_t, EquipmentWord, 0x0010)
PC_CONSTANT(uint16_t, MemorySizeKilobytes, 0x0013)
PC_CONSTANT(uint16_t, VideoMode, 0x0049)
PC_CONSTANT(uint16_t, VideoColumns, 0x004A) /* word */
PC_CONSTANT(uint16_t, VideoPageSize, 0x004C) /* word, bytes */
PC_CONSTANT(uint16_t, VideoPageOffset, 0x004E) /* word */
PC_CONSTANT(uint16_t, CursorPositions, 0x0050) /* 8 words, column in the low byte */
PC_CONSTANT(uint16_t, CursorShape, 0x0060) /* word */
PC_CONSTANT(uint16_t, DisplayedPage, 0x0062)
PC_CONSTANT(uint16_t, CrtControllerPort, 0x0063) /* word */
PC_CONSTANT(uint16_t, CrtModeControl, 0x0065)
PC_CONSTANT(uint16_t, CrtPalette, 0x0066)
PC_CONSTANT(uint16_t, TimerTicks, 0x006C) /* dword */
PC_CONSTANT(uint16_t, TimerOverflow, 0x0070) /* set when the count passes midnight */
PC_CONSTANT(uint16_t, VideoRowsLessOne, 0x0084)
PC_CONSTANT(uint16_t, CharacterHeight, 0x0085) /* word */
PC_CONSTANT(uint16_t, EgaMiscellaneous, 0x0087)
PC_CONSTANT(uint16_t, EgaSwitches, 0x0088)

/* The serial port table seen from segment 0000h, as the port-table program addresses it. */
PC_CONSTANT(uint16_t, SerialPortTableLinear, 0x0400)

/* Program segment prefix, offsets from its start. */
PC_CONSTANT(uint16_t, PspEndCall, 0x0000) /* INT 20h */
PC_CONSTANT(uint16_t, PspMemoryTop, 0x0002) /* word: the segment just past the memory block */
PC_CONSTANT(uint16_t, PspCommandTailLength, 0x0080)
PC_CONSTANT(uint16_t, PspCommandTail, 0x0081) /* the tail, then a carriage return */
PC_CONSTANT(uint8_t, CommandTailMaximum, 126) /* bytes of tail DOS keeps */
PC_CONSTANT(uint16_t, PspParagraphs, 0x0010) /* its size: a program's image follows it */

/* --- The processor */

/* FLAGS bits. */
PC_CONSTANT(uint16_t, CarryFlag, 0x0001)
PC_CONSTANT(uint16_t, ZeroFlag, 0x0040)
PC_CONSTANT(uint16_t, InterruptFlag, 0x0200)

/* --- The timer */

/* The timer chip counts 1,193,182 clocks a second; channel 0 interrupts, and
   the BIOS counts a tick, every 65,536 of them (about 18.2065 times a second). */
PC_HOST_CONSTANT(uint32_t, ClocksPerSecond, 1193182)
PC_HOST_CONSTANT(uint32_t, ClocksPerTick, 65536)
PC_HOST_CONSTANT(uint32_t, TicksPerDay, 0x1800B0) /* the count at 0040:006C goes back to 0 here */

/* --- I/O ports */

/* In address order: the standard base ports of the serial adapters COM1 to
   COM4, and the video adapters' ports. */
PC_CONSTANT(uint16_t, Com4BasePort, 0x02E8)
PC_CONSTANT(uint16_t, Com2BasePort, 0x02F8)
PC_CONSTANT(uint16_t, MonochromeCrtController, 0x03B4)
PC_CONSTANT(uint16_t, MonochromeStatusPort, 0x03BA)
PC_CONSTANT(uint16_t, ColourCrtController, 0x03D4)
PC_CONSTANT(uint16_t, ColourStatusPort, 0x03DA)
PC_CONSTANT(uint16_t, Com3BasePort, 0x03E8)
PC_CONSTANT(uint16_t, Com1BasePort, 0x03F8)

/* The low byte of the CRT controller port word that marks the monochrome controller. */
PC_CONSTANT(uint8_t, MonochromeCrtControllerLow, 0xB4)

/* Status port bits. */
PC_CONSTANT(uint8_t, HerculesVerticalSync, 0x80) /* port 3BAh: low during vertical sync */
PC_CONSTANT(uint8_t, DisplayInactive, 0x01) /* port 3DAh: retrace in progress */
PC_CONSTANT(uint8_t, VerticalRetrace, 0x08) /* port 3DAh */

/* --- Services */

/* Interrupt vectors. */
PC_CONSTANT(uint8_t, VideoService, 0x10)
PC_CONSTANT(uint8_t, DosService, 0x21)

/* INT 10h functions (AH). */
PC_CONSTANT(uint8_t, SetCursorPosition, 0x02)
PC_CONSTANT(uint8_t, GetCursorPosition, 0x03)
PC_CONSTANT(uint8_t, ScrollWindowUp, 0x06)
PC_CONSTANT(uint8_t, TeletypeOutput, 0x0E)
PC_CONSTANT(uint8_t, GetVideoMode, 0x0F)
PC_CONSTANT(uint8_t, AlternateFunctions, 0x12)
PC_CONSTANT(uint8_t, EgaInformation, 0x10) /* BL with AH = 12h */
PC_CONSTANT(uint8_t, DisplayCombination, 0x1A)
PC_CONSTANT(uint8_t, ReadDisplayCombinationCode, 0x00) /* AL with AH = 1Ah */
PC_CONSTANT(uint16_t, ReadDisplayCombination, 0x1A00) /* AX: AH = 1Ah, AL = 00h */
PC_CONSTANT(uint8_t, DisplayCombinationPresent, 0x1A) /* AL on return */

/* Display codes of the display combination (BL active, BH alternate). */
PC_CONSTANT(uint8_t, NoDisplay, 0x00)
PC_CONSTANT(uint8_t, MonochromeDisplay, 0x01)
PC_CONSTANT(uint8_t, CgaDisplay, 0x02)
PC_CONSTANT(uint8_t, EgaColourDisplay, 0x04)
PC_CONSTANT(uint8_t, EgaMonochromeDisplay, 0x05)
PC_CONSTANT(uint8_t, VgaAnalogMonochromeDisplay, 0x07)
PC_CONSTANT(uint8_t, VgaAnalogColourDisplay, 0x08)
PC_CONSTANT(uint8_t, McgaDigitalColourDisplay, 0x0A)
PC_CONSTANT(uint8_t, McgaAnalogMonochromeDisplay, 0x0B)
PC_CONSTANT(uint8_t, McgaAnalogColourDisplay, 0x0C)

/* INT 21h functions (AH). */
PC_CONSTANT(uint8_t, DirectConsoleIo, 0x06)
PC_CONSTANT(uint8_t, DirectConsoleInput, 0xFF) /* DL with AH = 06h */
PC_CONSTANT(uint8_t, WriteHandle, 0x40)
PC_CONSTANT(uint8_t, ResizeMemoryBlock, 0x4A)
PC_CONSTANT(uint8_t, EndProcess, 0x4C)

PC_CONSTANT(uint16_t, StandardInputHandle, 0)
PC_CONSTANT(uint16_t, StandardOutputHandle, 1)

/* INT 21h error codes (AX with the carry flag set). */
PC_CONSTANT(uint16_t, InvalidHandle, 6)
PC_CONSTANT(uint16_t, InsufficientMemory, 8)
PC_CONSTANT(uint16_t, InvalidFormat, 11)

/* --- Characters */

/* The attribute of a cell the BIOS clears: light grey on black. */
PC_CONSTANT(uint8_t, NormalAttribute, 0x07)

/* Control characters the teletype output and DOS act on. */
PC_CONSTANT(uint8_t, Bell, 0x07)
PC_CONSTANT(uint8_t, Backspace, 0x08)
PC_CONSTANT(uint8_t, LineFeed, 0x0A)
PC_CONSTANT(uint8_t, CarriageReturn, 0x0D)
PC_CONSTANT(uint8_t, EndOfFile, 0x1A)

#endif
