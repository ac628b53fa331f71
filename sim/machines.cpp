#include "sim/machines.h"

namespace sim::machines {

MachineConfig VgaAnalogColour() {
  MachineConfig config;
  VideoConfig& video = config.video;
  video.name = "a VGA with analog colour display";
  video.mode = 3;
  video.crtControllerPort = 0x03D4;
  video.colourStatusPort = true;
  video.hasDisplayCombination = true;
  video.activeDisplayCode = 0x08;
  video.alternateDisplayCode = 0x00;
  video.hasEgaInformation = true;
  video.egaMonochrome = 0;
  video.egaMemory = 3;
  video.egaFeatures = 0;
  video.egaSwitches = 9;
  video.keepsRowCount = true;
  return config;
}

}  // namespace sim::machines
