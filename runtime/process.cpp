#include "runtime/process.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

static uint16_t programSegmentPrefix PROGRAM_STATE;

#define ExitCode ((uint8_t)0)

uint16_t ProgramSegmentPrefix(void) { return programSegmentPrefix; }

void StartProgram(void (*mainFlow)(void)) {
  programSegmentPrefix = PrefixSegment();

  /* Keep only the code, the data, the string space and the stack; a refusal is ignored. */
  PrepareCall(BytePair(ResizeMemoryBlock, 0), ResidentParagraphs(), 0)->es = programSegmentPrefix;
  CallDos();

  /* Reals are held as their bit patterns and computed with integers, so there
     is no arithmetic to make ready and nothing for the end to undo. */
  mainFlow();
  EndProgram();
}

void EndProgram(void) {
  DosCall(BytePair(EndProcess, ExitCode), 0, 0);
  for (;;) {
  }
}
