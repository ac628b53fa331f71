/* Which display adapter drives the screen, found once per run. */
#ifndef TINCT_DISPLAY_H
#define TINCT_DISPLAY_H

#include "platform/subset.h"

/* Display type codes, the program's own numbering. */
enum DisplayType {
  MonoAdapter = 1,
  Hercules = 2,
  CGA = 3,
  EGAMono = 4,
  EGAColour = 5,
  VGAMono = 6,
  VGAColour = 7,
  MCGAMono = 8,
  MCGAColour = 9,
  EGAColourSwitch6 = 10,
  VGAMonoOnColour = 11
};

/* What the detection found. */
struct DisplayState {
  uint16_t videoSegment; /* of text page 0: B000h or B800h */
  uint16_t retracePort;  /* the status port polled before each video write, or 0 */
  uint16_t displayType;
};
typedef struct DisplayState DisplayState;

/* Probes the hardware on the first call and returns the same code on every later one. */
int16_t DetectDisplay(void);

/* What DetectDisplay found, detecting first if it has not run. */
const DisplayState *FoundDisplay(void);

#endif
