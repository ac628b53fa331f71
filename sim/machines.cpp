#include "sim/machines.h"

namespace sim::machines {

namespace {

constexpr uint16_t MonochromePort = 0x03B4;
constexpr uint16_t ColourPort = 0x03D4;

MachineConfig monochromeText(const char* name) {
  MachineConfig config;
  config.video.name = name;
  config.video.mode = 7;
  config.video.crtControllerPort = MonochromePort;
  config.video.colourStatusPort = false;
  config.video.monochromeStatusPort = true;
  return config;
}

MachineConfig colourText(const char* name) {
  MachineConfig config;
  config.video.name = name;
  config.video.mode = 3;
  config.video.crtControllerPort = ColourPort;
  config.video.colourStatusPort = true;
  return config;
}

void withDisplayCombination(MachineConfig& config, uint8_t active) {
  config.video.hasDisplayCombination = true;
  config.video.activeDisplayCode = active;
  config.video.alternateDisplayCode = 0x00;
}

void withEgaInformation(MachineConfig& config, bool monochrome, uint8_t switches) {
  config.video.hasEgaInformation = true;
  config.video.egaMonochrome = monochrome ? 1 : 0;
  config.video.egaMemory = 3;
  config.video.egaFeatures = 0;
  config.video.egaSwitches = switches;
  config.video.keepsRowCount = true;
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
  withDisplayCombination(config, 0x02);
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

MachineConfig VgaAnalogColour() {
  MachineConfig config = colourText("a VGA with analog colour display");
  withDisplayCombination(config, 0x08);
  withEgaInformation(config, false, 0x09);
  return config;
}

MachineConfig VgaAnalogColourAtMonochromePort() {
  MachineConfig config = monochromeText("a VGA with analog colour display at the monochrome CRT controller");
  withDisplayCombination(config, 0x08);
  withEgaInformation(config, true, 0x09);
  return config;
}

MachineConfig VgaAnalogMonochrome() {
  MachineConfig config = monochromeText("a VGA with analog monochrome display");
  withDisplayCombination(config, 0x07);
  withEgaInformation(config, true, 0x09);
  return config;
}

MachineConfig VgaAnalogMonochromeAtColourPort() {
  MachineConfig config = colourText("a VGA with analog monochrome display at the colour CRT controller");
  withDisplayCombination(config, 0x07);
  withEgaInformation(config, false, 0x09);
  return config;
}

MachineConfig McgaAnalogMonochrome() {
  MachineConfig config = colourText("an MCGA with analog monochrome display");
  withDisplayCombination(config, 0x0B);
  config.video.keepsRowCount = true;
  return config;
}

MachineConfig McgaAnalogColour() {
  MachineConfig config = colourText("an MCGA with analog colour display");
  withDisplayCombination(config, 0x0C);
  config.video.keepsRowCount = true;
  return config;
}

}  // namespace sim::machines
