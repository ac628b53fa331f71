// Addresses, ports and service numbers of the IBM PC, its BIOS and MS-DOS that
// the programs and the simulated PC use, each once, in address order.
#pragma once

#include <cstdint>

namespace pc {

// --- Memory ------------------------------------------------------------------

// Real-mode segments.
constexpr uint16_t InterruptTableSegment = 0x0000;
constexpr uint16_t BiosDataSegment = 0x0040;
constexpr uint16_t MonochromeVideoSegment = 0xB000;
constexpr uint16_t ColourVideoSegment = 0xB800;

// The linear address of segment:offset.
constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// Regions of the address space, linear, [start, end).
constexpr uint32_t LowMemoryEnd = 0x00500;      // the interrupt table and the BIOS data area
constexpr uint32_t VideoMemoryStart = 0xA0000;  // adapters' memory, graphics and text
constexpr uint32_t VideoMemoryEnd = 0xC0000;

// BIOS data area, offsets in segment 0040h.
constexpr uint16_t SerialPortTable = 0x0000;       // 4 words, COM1 to COM4
constexpr uint16_t EquipmentWord = 0x0010;
constexpr uint16_t MemorySizeKilobytes = 0x0013;
constexpr uint16_t VideoMode = 0x0049;
constexpr uint16_t VideoColumns = 0x004A;          // word
constexpr uint16_t VideoPageSize = 0x004C;         // word, bytes
constexpr uint16_t VideoPageOffset = 0x004E;       // word
constexpr uint16_t CursorPositions = 0x0050;       // 8 words, column in the low byte
constexpr uint16_t CursorShape = 0x0060;           // word
constexpr uint16_t DisplayedPage = 0x0062;
constexpr uint16_t CrtControllerPort = 0x0063;     // word
constexpr uint16_t CrtModeControl = 0x0065;
constexpr uint16_t CrtPalette = 0x0066;
constexpr uint16_t TimerTicks = 0x006C;            // dword
constexpr uint16_t TimerOverflow = 0x0070;         // set when the count passes midnight
constexpr uint16_t VideoRowsLessOne = 0x0084;
constexpr uint16_t CharacterHeight = 0x0085;       // word
constexpr uint16_t EgaMiscellaneous = 0x0087;
constexpr uint16_t EgaSwitches = 0x0088;

// The serial port table seen from segment 0000h, as the port-table program addresses it.
constexpr uint16_t SerialPortTableLinear = 0x0400;

// Program segment prefix, offsets from its start.
constexpr uint16_t PspEndCall = 0x0000;            // INT 20h
constexpr uint16_t PspMemoryTop = 0x0002;          // word: the segment just past the memory block
constexpr uint16_t CommandTailLength = 0x0080;
constexpr uint16_t CommandTail = 0x0081;           // the tail, then a carriage return
constexpr uint8_t CommandTailMaximum = 126;        // bytes of tail DOS keeps
constexpr uint16_t PspParagraphs = 0x0010;         // its size: a program's image follows it

// --- The timer ---------------------------------------------------------------

// The timer chip counts 1,193,182 clocks a second; channel 0 interrupts, and
// the BIOS counts a tick, every 65,536 of them (about 18.2065 times a second).
constexpr uint32_t ClocksPerSecond = 1'193'182;
constexpr uint32_t ClocksPerTick = 65'536;
constexpr uint32_t TicksPerDay = 0x1800B0;         // the count at 0040:006C goes back to 0 here

// --- I/O ports -----------------------------------------------------------------

// In address order: the standard base ports of the serial adapters COM1 to
// COM4, and the video adapters' ports.
constexpr uint16_t Com4BasePort = 0x02E8;
constexpr uint16_t Com2BasePort = 0x02F8;
constexpr uint16_t MonochromeCrtController = 0x03B4;
constexpr uint16_t MonochromeStatusPort = 0x03BA;
constexpr uint16_t ColourCrtController = 0x03D4;
constexpr uint16_t ColourStatusPort = 0x03DA;
constexpr uint16_t Com3BasePort = 0x03E8;
constexpr uint16_t Com1BasePort = 0x03F8;

// The low byte of the CRT controller port word that marks the monochrome controller.
constexpr uint8_t MonochromeCrtControllerLow = 0xB4;

// Status port bits.
constexpr uint8_t HerculesVerticalSync = 0x80;      // port 3BAh: low during vertical sync
constexpr uint8_t DisplayInactive = 0x01;           // port 3DAh: retrace in progress
constexpr uint8_t VerticalRetrace = 0x08;           // port 3DAh

// --- Services ----------------------------------------------------------------

// Interrupt vectors.
constexpr uint8_t VideoService = 0x10;
constexpr uint8_t DosService = 0x21;

// INT 10h functions (AH).
constexpr uint8_t SetCursorPosition = 0x02;
constexpr uint8_t GetCursorPosition = 0x03;
constexpr uint8_t ScrollWindowUp = 0x06;
constexpr uint8_t TeletypeOutput = 0x0E;
constexpr uint8_t GetVideoMode = 0x0F;
constexpr uint8_t AlternateFunctions = 0x12;
constexpr uint8_t EgaInformation = 0x10;            // BL with AH = 12h
constexpr uint8_t DisplayCombination = 0x1A;
constexpr uint8_t ReadDisplayCombinationCode = 0x00;  // AL with AH = 1Ah
constexpr uint16_t ReadDisplayCombination = DisplayCombination << 8 | ReadDisplayCombinationCode;  // AX
constexpr uint8_t DisplayCombinationPresent = 0x1A; // AL on return

// Display codes of the display combination (BL active, BH alternate).
constexpr uint8_t NoDisplay = 0x00;
constexpr uint8_t MonochromeDisplay = 0x01;
constexpr uint8_t CgaDisplay = 0x02;
constexpr uint8_t EgaColourDisplay = 0x04;
constexpr uint8_t EgaMonochromeDisplay = 0x05;
constexpr uint8_t VgaAnalogMonochromeDisplay = 0x07;
constexpr uint8_t VgaAnalogColourDisplay = 0x08;
constexpr uint8_t McgaDigitalColourDisplay = 0x0A;
constexpr uint8_t McgaAnalogMonochromeDisplay = 0x0B;
constexpr uint8_t McgaAnalogColourDisplay = 0x0C;

// INT 21h functions (AH).
constexpr uint8_t DirectConsoleIo = 0x06;
constexpr uint8_t DirectConsoleInput = 0xFF;        // DL with AH = 06h
constexpr uint8_t WriteHandle = 0x40;
constexpr uint8_t ResizeMemoryBlock = 0x4A;
constexpr uint8_t EndProcess = 0x4C;

constexpr uint16_t StandardInputHandle = 0;
constexpr uint16_t StandardOutputHandle = 1;

// INT 21h error codes (AX with the carry flag set).
constexpr uint16_t InvalidHandle = 6;
constexpr uint16_t InsufficientMemory = 8;
constexpr uint16_t InvalidFormat = 11;

// --- Characters ----------------------------------------------------------------

// Control characters the teletype output and DOS act on.
constexpr uint8_t Bell = 0x07;
constexpr uint8_t Backspace = 0x08;
constexpr uint8_t LineFeed = 0x0A;
constexpr uint8_t CarriageReturn = 0x0D;
constexpr uint8_t EndOfFile = 0x1A;

}  // namespace pc
