// What a simulated PC is made of: its display adapter and video BIOS, and the
// BIOS data area its power-on self test leaves behind.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace sim {

// How the display adapter drives the bit a program polls for retrace.
enum class StatusSignal : uint8_t {
  Running,    // follows the scan of the display
  StuckLow,   // a fault: the bit always reads 0
  StuckHigh,  // a fault: the bit always reads 1
};

struct VideoConfig {
  const char* name = "";

  uint8_t mode = 3;                   // BIOS video mode at start
  uint16_t crtControllerPort = ColourCrtController;
  bool colourStatusPort = true;       // port 3DAh answers (colour adapters)
  bool monochromeStatusPort = false;  // port 3BAh answers (monochrome adapters)
  bool herculesVerticalSync = false;  // bit 7 of 3BAh follows vertical sync
  StatusSignal retraceSignal = StatusSignal::Running;

  // INT 10h AX=1A00h: present on VGA and MCGA BIOSes (and a few others).
  bool hasDisplayCombination = false;
  uint8_t activeDisplayCode = 0;
  uint8_t alternateDisplayCode = 0;

  // INT 10h AH=12h BL=10h: present on EGA-class BIOSes.
  bool hasEgaInformation = false;
  uint8_t egaMonochrome = 0;   // BH
  uint8_t egaMemory = 3;       // BL
  uint8_t egaFeatures = 0;     // CH
  uint8_t egaSwitches = 9;     // CL

  // EGA, MCGA and VGA BIOSes keep the rows on screen less one at 0040:0084.
  bool keepsRowCount = false;
};

struct MachineConfig {
  VideoConfig video;
  uint32_t startTicks = 0x000C0000;   // about 10:59 in the morning
  uint16_t serialPorts[4] = {Com1BasePort, Com2BasePort, 0, 0};
  uint16_t programSegmentPrefix = 0x0800;
  uint16_t memoryTopSegment = 0xA000;  // 640 KB
};

}  // namespace sim
