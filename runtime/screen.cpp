#include "runtime/console.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

#define DefaultRows ((uint8_t)25)

static uint8_t ScreenRows(void) {
  uint16_t crtController = BytePair(ReadRealByte(BiosDataSegment, (uint16_t)(CrtControllerPort + 1)),
                                    ReadRealByte(BiosDataSegment, CrtControllerPort));
  if (crtController == MonochromeCrtController) return DefaultRows;
  /* No EGA-class BIOS leaves BL as it was. */
  if (LowByte(VideoCall(BytePair(AlternateFunctions, 0), EgaInformation, 0)->bx) == EgaInformation) {
    return DefaultRows;
  }
  return (uint8_t)(ReadRealByte(BiosDataSegment, VideoRowsLessOne) + 1);
}

void ClearScreen(void) {
  uint8_t columns = HighByte(VideoCallWith(BytePair(GetVideoMode, 0))->ax);
  uint8_t rows = ScreenRows();
  VideoCall(BytePair(ScrollWindowUp, 0), BytePair(NormalAttribute, 0),
            BytePair((uint8_t)(rows - 1), (uint8_t)(columns - 1)));
  VideoCallWith(BytePair(SetCursorPosition, 0));
}

void Beep(void) { VideoCallWith(BytePair(TeletypeOutput, Bell)); }
