#include "tinct/display.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

DisplayState displayState PROGRAM_STATE;

namespace {

// Reads of port 3BAh after the first that must all agree before the card
// counts as not being a Hercules card.
constexpr uint16_t HerculesTestReads = 0x8000;

constexpr uint8_t EgaSwitchBits = 0x06;

bool crtControllerIsMonochrome() {
  return platform::readByte(pc::BiosDataSegment, pc::CrtControllerPort) == pc::MonochromeCrtControllerLow;
}

bool verticalSyncChanges() {
  uint8_t noted = platform::readPort(pc::MonochromeStatusPort) & pc::HerculesVerticalSync;
  for (uint16_t i = 0; i < HerculesTestReads; ++i) {
    if ((platform::readPort(pc::MonochromeStatusPort) & pc::HerculesVerticalSync) != noted) return true;
  }
  return false;
}

const platform::Registers& readDisplayCombination() { return VideoCall(pc::ReadDisplayCombination); }

const platform::Registers& egaInformation() { return VideoCall(pc::AlternateFunctions << 8, pc::EgaInformation); }

// The steps that yield a code; 0 means: go on to the next step.
int16_t byHerculesTest() {
  displayState.videoSegment = pc::ColourVideoSegment;
  if (!crtControllerIsMonochrome()) return 0;
  displayState.videoSegment = pc::MonochromeVideoSegment;
  return verticalSyncChanges() ? Hercules : 0;
}

int16_t byDisplayCombination() {
  const platform::Registers& answer = readDisplayCombination();
  if (answer.al != pc::DisplayCombinationPresent) return 0;
  if (answer.bl == pc::VgaAnalogMonochromeDisplay) return crtControllerIsMonochrome() ? VGAMono : VGAMonoOnColour;
  if (answer.bl == pc::VgaAnalogColourDisplay) return crtControllerIsMonochrome() ? VGAMono : VGAColour;
  return 0;
}

int16_t byEgaInformation() {
  const platform::Registers& answer = egaInformation();
  if (answer.bl == pc::EgaInformation) return 0;  // no EGA-class BIOS
  if ((answer.cl & EgaSwitchBits) != EgaSwitchBits) return answer.bh == 0 ? EGAColour : EGAMono;
  return answer.bh == 0 ? EGAColourSwitch6 : 0;
}

// Here the display combination service counts as absent only when AL comes back 0.
int16_t byRemainingSigns() {
  if (crtControllerIsMonochrome()) return MonoAdapter;
  const platform::Registers& answer = readDisplayCombination();
  if (answer.al == 0) {
    displayState.retracePort = pc::ColourStatusPort;
    return CGA;
  }
  displayState.retracePort = 0;
  return answer.bl == pc::McgaAnalogMonochromeDisplay ? MCGAMono : MCGAColour;
}

}  // namespace

int16_t DetectDisplay() {
  if (displayState.displayType != 0) return static_cast<int16_t>(displayState.displayType);
  int16_t code = byHerculesTest();
  if (code == 0) code = byDisplayCombination();
  if (code == 0) code = byEgaInformation();
  if (code == 0) code = byRemainingSigns();
  displayState.displayType = static_cast<uint16_t>(code);
  return code;
}
