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

// The steps of the detection, the first that yields a code ending it. The CRT
// controller's port is read once: no step changes it.
int16_t probedCode(bool monochromeController) {
  displayState.videoSegment = monochromeController ? pc::MonochromeVideoSegment : pc::ColourVideoSegment;
  if (monochromeController && verticalSyncChanges()) return Hercules;

  const platform::Registers& combination = readDisplayCombination();
  if (combination.al == pc::DisplayCombinationPresent) {
    if (combination.bl == pc::VgaAnalogMonochromeDisplay) return monochromeController ? VGAMono : VGAMonoOnColour;
    if (combination.bl == pc::VgaAnalogColourDisplay) return monochromeController ? VGAMono : VGAColour;
  }

  const platform::Registers& ega = egaInformation();
  if (ega.bl != pc::EgaInformation) {  // an EGA-class BIOS answered
    if ((ega.cl & EgaSwitchBits) != EgaSwitchBits) return ega.bh == 0 ? EGAColour : EGAMono;
    if (ega.bh == 0) return EGAColourSwitch6;
  }

  if (monochromeController) return MonoAdapter;
  // Here the display combination service counts as absent only when AL comes back 0.
  const platform::Registers& answer = readDisplayCombination();
  if (answer.al == 0) {
    displayState.retracePort = pc::ColourStatusPort;
    return CGA;
  }
  return answer.bl == pc::McgaAnalogMonochromeDisplay ? MCGAMono : MCGAColour;
}

}  // namespace

int16_t DetectDisplay() {
  if (displayState.displayType == 0) {
    displayState.displayType = static_cast<uint16_t>(probedCode(crtControllerIsMonochrome()));
  }
  return static_cast<int16_t>(displayState.displayType);
}
