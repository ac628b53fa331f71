#include "sim/machines.h"

#include "platform/pc.h"

namespace sim::machines {

namespace {

MachineConfig monochromeText(const char* name) {
  MachineConfig config;
  config.video.name = name;
  config.video.mode = 7;
  config.video.crtControllerPort = MonochromeCrtController;
  config.video.colourStatusPort = false;
  config.video.monochromeStatusPort = true;
  return config;
}

MachineConfig colourText(const char* name) {
  MachineConfig config;
  config.video.name = name;
  config.video.mode = 3;
  config.video.crtControllerPort = ColourCrtController;
  config.video.colourStatusPort = true;
  return config;
}

void withDisplayCombination(MachineConfig& config, uint8_t active) {
  config.video.hasDisplayCombination = true;
  config.video.activeDisplayCode = active;
  config.video.alternateDisplayCode = NoDisplay;
}

void withEgaInformation(MachineConfig& config, bool monochrome, uint8_t switches) {
  config.video.hasEgaInformation = true;
  config.video.egaMonochrome = monochrome ? 1 : 0;
  config.video.egaMemory = 3;
  config.video.egaFeatures = 0;
  config.video.egaSwitches = switches;
  config.video.keepsRowCount = true;
}

// A VGA BIOS answers both information services; its EGA information tells
// which CRT controller is in use.
MachineConfig vga(const char* name, bool atMonochromePort, uint8_t displayCode) {
  MachineConfig config = atMonochromePort ? monochromeText(name) : colourText(name);
  withDisplayCombination(config, displayCode);
  withEgaInformation(config, atMonochromePort, 0x09);
  return config;
}

// An MCGA BIOS has the display combination service but not the EGA one.
MachineConfig mcga(const char* name, uint8_t displayCode) {
  MachineConfig config = colourText(name);
  withDisplayCombination(config, displayCode);
  config.video.keepsRowCount = true;
  return config;
}

}  // namespace

MachineConfig MonochromeDisplayAdapter() { return monochromeText("a monochrome display adapter"); }

MachineConfig HerculesCard() {
  MachineConfig config = monochromeText("a Hercules card");
  config.video.herculesVerticalSync = true;
  return config;
}

MachineConfig ColourGraphicsAdapter() { return colourText("a colour graphics adapter"); }

MachineConfig ColourGraphicsAdapterWithDisplayCombination() {
  MachineConfig config = colourText("a colour graphics adapter behind a BIOS with the display combination service");
  withDisplayCombination(config, CgaDisplay);
  return config;
}

MachineConfig EgaColour(uint8_t switches) {
  MachineConfig config = colourText("an EGA in colour mode");
  withEgaInformation(config, false, switches);
  return config;
}

MachineConfig EgaMonochrome(uint8_t switches) {
  MachineConfig config = monochromeText("an EGA in monochrome mode");
  withEgaInformation(config, true, switches);
  return config;
}

MachineConfig VgaAnalogColour() { return vga("a VGA with analog colour display", false, VgaAnalogColourDisplay); }

MachineConfig VgaAnalogColourAtMonochromePort() {
  return vga("a VGA with analog colour display at the monochrome CRT controller", true, VgaAnalogColourDisplay);
}

MachineConfig VgaAnalogMonochrome() { return vga("a VGA with analog monochrome display", true, VgaAnalogMonochromeDisplay); }

MachineConfig VgaAnalogMonochromeAtColourPort() {
  return vga("a VGA with analog monochrome display at the colour CRT controller", false, VgaAnalogMonochromeDisplay);
}

MachineConfig McgaAnalogMonochrome() { return mcga("an MCGA with analog monochrome display", McgaAnalogMonochromeDisplay); }

MachineConfig McgaAnalogColour() { return mcga("an MCGA with analog colour display", McgaAnalogColourDisplay); }

}  // namespace sim::machines
