#include "platform/sim/hosted.h"

#include <setjmp.h>

#include <cstring>
#include <span>

#include "platform/platform.h"
#include "platform/pc.h"

// The linker brackets the section of program-wide state with these symbols.
extern "C" char __start_program_state[] __attribute__((weak));
extern "C" char __stop_program_state[] __attribute__((weak));

namespace hosted {

namespace {

// The machine the program code currently runs on, what it was started with,
// and where its end goes: when DOS ends the program, the program code is
// left at once for the frame that started it, so that nothing after the end
// runs, as on the real machine. A jump, not an exception: the program code is
// plain C, with nothing to destroy on the way out, and a throw would wake
// the unwinder, which costs more than all the rest of a short program's run
// (the native commands start afresh each time, so every run pays it).
struct Binding {
  sim::Machine* machine = nullptr;
  uint16_t residentParagraphs = 0;
  sigjmp_buf* end = nullptr;
};
Binding binding;

sim::Machine& machine() { return *binding.machine; }

void clearProgramState() {
  if (__start_program_state != nullptr && __stop_program_state != nullptr) {
    std::memset(__start_program_state, 0, __stop_program_state - __start_program_state);
  }
}

}  // namespace

Outcome RunProgram(sim::Machine& target, void (*entry)(), uint16_t residentParagraphs) {
  sigjmp_buf end;
  binding = Binding{&target, residentParagraphs, &end};
  clearProgramState();
  // The signal mask is neither saved nor restored: it stays as the program
  // code leaves it, as when the program code returns.
  if (sigsetjmp(end, 0) == 0) entry();
  binding = Binding{};
  Outcome outcome;
  if (target.exitCode()) {
    outcome.ended = true;
    outcome.exitCode = *target.exitCode();
  }
  return outcome;
}

void leaveIfEnded() {
  if (machine().ended()) siglongjmp(*binding.end, 1);
}

}  // namespace hosted

uint8_t StringSpaceBytes[StringSpaceSize];

void CallInterrupt(uint8_t vector, const Registers* in, Registers* out) {
  *out = *in;
  hosted::machine().interrupt(vector, *out);
  hosted::leaveIfEnded();
}

uint8_t ReadRealByte(uint16_t segment, uint16_t offset) { return hosted::machine().programReadByte(segment, offset); }

void WriteRealByte(uint16_t segment, uint16_t offset, uint8_t value) {
  hosted::machine().programWriteByte(segment, offset, value);
}

void WriteRealWord(uint16_t segment, uint16_t offset, uint16_t value) {
  hosted::machine().programWriteWord(segment, offset, value);
}

void FillRealWords(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
  hosted::machine().programFillWords(segment, offset, count, value);
}

namespace {

// Reads `port` until bit 0 is `level`; false when it was not within `reads` reads.
bool waitForStatus(uint16_t port, uint8_t level, uint16_t reads) {
  for (; reads != 0; --reads) {
    if ((hosted::machine().inPort(port) & DisplayInactive) == level) return true;
  }
  return false;
}

void writeCell(uint16_t segment, uint16_t offset, uint16_t cell, bool characterOnly) {
  if (characterOnly) {
    WriteRealByte(segment, offset, static_cast<uint8_t>(cell));
  } else {
    WriteRealWord(segment, offset, cell);
  }
}

}  // namespace

bool WriteCellInRetrace(uint16_t port, uint16_t segment, uint16_t offset, uint16_t cell, bool characterOnly,
                        uint16_t reads) {
  if (!waitForStatus(port, 0, reads)) {
    writeCell(segment, offset, cell, characterOnly);
    return false;
  }
  DisableInterrupts();
  bool held = waitForStatus(port, DisplayInactive, reads);
  writeCell(segment, offset, cell, characterOnly);
  EnableInterrupts();
  return held;
}

uint8_t ReadPort(uint16_t port) { return hosted::machine().inPort(port); }

void DisableInterrupts() { hosted::machine().setInterruptFlag(false); }
void EnableInterrupts() { hosted::machine().setInterruptFlag(true); }

uint16_t PrefixSegment() { return hosted::machine().programSegmentPrefix(); }

uint16_t ResidentParagraphs() { return hosted::binding.residentParagraphs; }

void DataAddress(const void* bytes, uint16_t length, FarAddress* address) {
  // The program's data lives in host memory; a DOS service reads it from the
  // machine's, so it is copied into the program's own data segment there.
  sim::Machine& m = hosted::machine();
  uint16_t segment = m.programDataSegment();
  m.physLoad(sim::Machine::linear(segment, 0), std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), length));
  address->segment = segment;
  address->offset = 0;
}
