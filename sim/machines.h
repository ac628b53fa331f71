// The machines the programs tell apart, each configured as that hardware and
// its BIOS answer.
#pragma once

#include <cstdint>

#include "sim/configuration.h"

namespace sim::machines {

// IBM Monochrome Display Adapter: mode 7; bit 7 of port 3BAh never changes.
MachineConfig MonochromeDisplayAdapter();
// Hercules Graphics Card: mode 7; bit 7 of port 3BAh follows vertical sync.
MachineConfig HerculesCard();
// IBM Color Graphics Adapter: its BIOS knows neither the display combination
// nor the EGA information service; bit 0 of port 3DAh follows the scan.
MachineConfig ColourGraphicsAdapter();
// A colour graphics adapter behind a later BIOS that answers the display
// combination service with code 02h.
MachineConfig ColourGraphicsAdapterWithDisplayCombination();
// IBM Enhanced Graphics Adapter in colour mode (BH = 0) with its switch settings.
MachineConfig EgaColour(uint8_t switches = 0x09);
// An EGA in monochrome mode (BH = 1), CRT controller at 3B4h.
MachineConfig EgaMonochrome(uint8_t switches = 0x0B);
// A VGA with analog colour display (code 08h), 80 x 25 colour text mode 3.
MachineConfig VgaAnalogColour();
// A VGA with analog colour display driven through the monochrome CRT controller (mode 7).
MachineConfig VgaAnalogColourAtMonochromePort();
// A VGA with analog monochrome display (code 07h) in mode 7 at 3B4h.
MachineConfig VgaAnalogMonochrome();
// A VGA with analog monochrome display while the CRT controller is at 3D4h.
MachineConfig VgaAnalogMonochromeAtColourPort();
// IBM Multi-Color Graphics Array with analog monochrome display (code 0Bh).
MachineConfig McgaAnalogMonochrome();
// An MCGA with analog colour display (code 0Ch).
MachineConfig McgaAnalogColour();

}  // namespace sim::machines
