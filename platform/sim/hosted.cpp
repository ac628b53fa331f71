#include "platform/sim/hosted.h"

#include <cstring>
#include <span>

#include "platform/platform.h"
#include "platform/pc.h"

// The linker brackets the section of program-wide state with these symbols.
extern "C" char __start_program_state[] __attribute__((weak));
extern "C" char __stop_program_state[] __attribute__((weak));

namespace hosted {

namespace {

// The machine the program code currently runs on, and what it was started with.
struct Binding {
  sim::Machine* machine = nullptr;
  uint16_t residentParagraphs = 0;
};
Binding binding;

// Thrown through the program code when DOS ends the program, so that nothing
// after the end runs, as on the real machine.
struct ProgramEnded {};

sim::Machine& machine() { return *binding.machine; }

void clearProgramState() {
  if (__start_program_state != nullptr && __stop_program_state != nullptr) {
    std::memset(__start_program_state, 0, __stop_program_state - __start_program_state);
  }
}

}  // namespace

Outcome RunProgram(sim::Machine& target, void (*entry)(), uint16_t residentParagraphs) {
  binding = Binding{&target, residentParagraphs};
  clearProgramState();
  Outcome outcome;
  try {
    entry();
  } catch (const ProgramEnded&) {
  }
  binding = Binding{};
  if (target.exitCode()) {
    outcome.ended = true;
    outcome.exitCode = *target.exitCode();
  }
  return outcome;
}

void throwIfEnded() {
  if (machine().ended()) throw ProgramEnded{};
}

}  // namespace hosted

namespace platform {

void callInterrupt(uint8_t vector, const Registers& in, Registers& out) {
  out = in;
  hosted::machine().interrupt(vector, out);
  hosted::throwIfEnded();
}

uint8_t readByte(uint16_t segment, uint16_t offset) { return hosted::machine().read(segment, offset); }

void writeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  hosted::machine().write(segment, offset, value);
}

void writeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  hosted::machine().writeWord(segment, offset, value);
}

uint8_t readPort(uint16_t port) { return hosted::machine().inPort(port); }

void disableInterrupts() { hosted::machine().setInterruptFlag(false); }
void enableInterrupts() { hosted::machine().setInterruptFlag(true); }

uint16_t programSegmentPrefix() { return hosted::machine().programSegmentPrefix(); }

uint16_t residentParagraphs() { return hosted::binding.residentParagraphs; }

FarAddress dataAddress(const void* bytes, uint16_t length) {
  // The program's data lives in host memory; a DOS service reads it from the
  // machine's, so it is copied into the program's own data segment there.
  sim::Machine& m = hosted::machine();
  uint16_t segment = m.programDataSegment();
  m.load(sim::Machine::linear(segment, 0), std::span<const uint8_t>(static_cast<const uint8_t*>(bytes), length));
  return FarAddress{segment, 0};
}

}  // namespace platform
