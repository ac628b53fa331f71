// Linear addresses (segment × 16 + offset) that tests read and write
// directly, in address order. They are the PC's documented layout, written out
// here rather than taken from the code under test.
#pragma once

#include <cstdint>

namespace addresses {

// The BIOS data area, segment 0040h.
constexpr uint32_t SerialPortTable = 0x400;    // 0040:0000, a word per port, COM1 to COM4
constexpr uint32_t EquipmentWord = 0x410;      // 0040:0010
constexpr uint32_t CursorOfPage0 = 0x450;      // 0040:0050, column then row; a word per page
constexpr uint32_t CursorOfPage1 = 0x452;      // 0040:0052
constexpr uint32_t DisplayedPage = 0x462;      // 0040:0062
constexpr uint32_t CrtControllerPort = 0x463;  // 0040:0063, a word
constexpr uint32_t TimerTicks = 0x46C;         // 0040:006C, a double word
constexpr uint32_t MidnightFlag = 0x470;       // 0040:0070
constexpr uint32_t RowsLessOne = 0x484;        // 0040:0084, on EGA-class adapters

// The program segment prefix, at segment 0800h on every named machine.
constexpr uint32_t ProgramSegmentPrefix = 0x8000;
constexpr uint32_t CommandTailLength = ProgramSegmentPrefix + 0x80;
constexpr uint32_t CommandTailBytes = ProgramSegmentPrefix + 0x81;

// Video memory: the whole area is [VideoStart, VideoEnd).
constexpr uint32_t VideoStart = 0xA0000;
constexpr uint32_t MonochromePage0 = 0xB0000;
constexpr uint32_t ColourPage0 = 0xB8000;
constexpr uint32_t ColourPage1 = 0xB9000;  // 4096 bytes on, in 80-column text modes
constexpr uint32_t VideoEnd = 0xC0000;

}  // namespace addresses
