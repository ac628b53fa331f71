#include "tinct/display.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

/* All zero until the first detection. */
static DisplayState displayState PROGRAM_STATE;

/* Reads of port 3BAh after the first that must all agree before the card
   counts as not being a Hercules card. */
#define HerculesTestReads ((uint16_t)0x8000u)

#define EgaSwitchBits ((uint8_t)0x06)

static bool CrtControllerIsMonochrome(void) {
  return ReadRealByte(BiosDataSegment, CrtControllerPort) == MonochromeCrtControllerLow;
}

static bool VerticalSyncChanges(void) {
  uint8_t noted = (uint8_t)(ReadPort(MonochromeStatusPort) & HerculesVerticalSync);
  uint16_t i;
  for (i = 0; i < HerculesTestReads; ++i) {
    if ((ReadPort(MonochromeStatusPort) & HerculesVerticalSync) != noted) return true;
  }
  return false;
}

static Registers *DisplayCombinationAnswer(void) { return VideoCallWith(ReadDisplayCombination); }

/* The steps of the detection, the first that yields a code ending it. The CRT
   controller's port is read once: no step changes it. */
static int16_t ProbedCode(bool monochromeController) {
  Registers *answer;
  displayState.videoSegment = monochromeController ? MonochromeVideoSegment : ColourVideoSegment;
  if (monochromeController && VerticalSyncChanges()) return Hercules;

  answer = DisplayCombinationAnswer();
  if (LowByte(answer->ax) == DisplayCombinationPresent) {
    if (LowByte(answer->bx) == VgaAnalogMonochromeDisplay) return monochromeController ? VGAMono : VGAMonoOnColour;
    if (LowByte(answer->bx) == VgaAnalogColourDisplay) return monochromeController ? VGAMono : VGAColour;
  }

  answer = VideoCall(BytePair(AlternateFunctions, 0), EgaInformation, 0);
  if (LowByte(answer->bx) != EgaInformation) { /* an EGA-class BIOS answered */
    if ((LowByte(answer->cx) & EgaSwitchBits) != EgaSwitchBits) return HighByte(answer->bx) == 0 ? EGAColour : EGAMono;
    if (HighByte(answer->bx) == 0) return EGAColourSwitch6;
  }

  if (monochromeController) return MonoAdapter;
  /* Here the display combination service counts as absent only when AL comes back 0. */
  answer = DisplayCombinationAnswer();
  if (LowByte(answer->ax) == 0) {
    displayState.retracePort = ColourStatusPort;
    return CGA;
  }
  return LowByte(answer->bx) == McgaAnalogMonochromeDisplay ? MCGAMono : MCGAColour;
}

int16_t DetectDisplay(void) {
  if (displayState.displayType == 0) displayState.displayType = (uint16_t)ProbedCode(CrtControllerIsMonochrome());
  return (int16_t)displayState.displayType;
}

const DisplayState *FoundDisplay(void) {
  DetectDisplay();
  return &displayState;
}
