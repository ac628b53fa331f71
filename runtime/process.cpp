#include "runtime/process.h"

#include "platform/platform.h"
#include "platform/pc.h"
#include "runtime/service.h"

namespace {

struct ProcessValues {
  uint16_t programSegmentPrefix;
};
ProcessValues process PROGRAM_STATE;

constexpr uint8_t ExitCode = 0;

}  // namespace

uint16_t ProgramSegmentPrefix() { return process.programSegmentPrefix; }

void StartProgram(void (*mainFlow)()) {
  process.programSegmentPrefix = platform::programSegmentPrefix();

  // Keep only the code, the data, the string space and the stack; a refusal is ignored.
  PrepareCall(pc::ResizeMemoryBlock << 8, platform::residentParagraphs()).es = process.programSegmentPrefix;
  CallDos();

  // Reals are held as their bit patterns and computed with integers, so there
  // is no arithmetic to make ready and nothing for the end to undo.
  mainFlow();
  EndProgram();
}

void EndProgram() {
  DosCall(static_cast<uint16_t>(pc::EndProcess << 8 | ExitCode));
  for (;;) {
  }
}
