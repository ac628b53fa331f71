// What unicorn calls as the program runs: before each instruction, on an
// interrupt, on IN, and on every read and write of memory.
#include <string>

#include "emulator/place.h"
#include "emulator/session.h"
#include "platform/pc.h"

namespace emulator {

namespace {

constexpr uint8_t Cli = 0xFA, Sti = 0xFB, Popf = 0x9D, Iret = 0xCF;
constexpr uint8_t FarReturn = 0xCB, FarReturnReleasing = 0xCA;
constexpr uint8_t ProgramEnd = 0x20;          // INT 20h
constexpr uint8_t EndProgramFunction = 0x00;  // INT 21h AH=00h
// Invalid programs can be slow to emulate (code that rewrites itself is
// translated again and again: under the sanitizers a REP STOSW over its own
// code takes most of a millisecond a store), so the clock is read every so
// many instructions, often enough that the run stops itself well within the
// grace the isolation gives it; a read costs about as much as one hook call.
constexpr uint64_t ClockCheckInterval = 64;

// Unicorn fetches on past offset FFFFh, from the linear addresses beyond; a
// 386 raises exception 0Dh there, an 8086 goes on from offset 0000h.
// Returns true if the instruction is not to run (the CPU stops before it).
bool codePastTheEnd(Session& s, uint32_t size) {
  uint32_t offset = s.current - s.codeBase;
  // (An instruction unicorn cannot decode, one of more than 15 bytes, comes
  // with no size: it raises 0Dh itself.)
  bool pastEnd = offset >= SegmentEnd || (size <= LongestInstruction && offset + size > SegmentEnd);
  if (s.codeAcross == Session::CodeAcross::Placed) {
    // It runs from the bytes of CS:0000 in place; they go back before the next.
    s.codeAcross = Session::CodeAcross::No;
    s.wrapPending = true;
    return false;
  }
  if (!s.limitsKnown || !pastEnd) return false;
  if (s.offsetsWrap) {
    s.wrapCode(offset);
    return true;
  }
  uint16_t cs = static_cast<uint16_t>(s.codeBase >> 4);
  std::string what = offset >= SegmentEnd ? "the code ran past the end of its segment, " + SegmentOffset(cs, 0xFFFF)
                                          : "the instruction at " + SegmentOffset(cs, static_cast<uint16_t>(offset)) +
                                                " runs past the end of its segment";
  s.fault(SegmentOverrun, "CPU exception 0Dh: " + what);
  return true;
}

// The instruction about to run, as the session follows it.
void noteInstruction(Session& s) {
  const Instruction& i = s.instruction;
  if (i.opcode == Cli) s.guarded([&] { s.machine.setInterruptFlag(false); });
  if (i.opcode == Sti) s.guarded([&] { s.machine.setInterruptFlag(true); });
  if (i.opcode == Popf || i.opcode == Iret) s.watchInterruptFlag = true;
  Effects effects = EffectsOf(i);
  if (effects.codeSegment) s.codeSegmentMayChange = true;
  if (effects.segments) s.segmentsMayChange = true;
  if (effects.controlRegister0) s.limitsKnown = false;
  if ((i.opcode == FarReturn || i.opcode == FarReturnReleasing) && s.limitsKnown) {
    s.farReturnPending = true;
    s.pause();
  }
}

void serviceInterrupt(Session& s, uint8_t vector, uint16_t cs, uint16_t ip);

// DOS ends the program whose PSP is at CS on INT 20h and on function 00h,
// with return code 0; a COM program's RET reaches the INT 20h at PSP:0000.
bool endsProgram(const Session& s, uint8_t vector, uint16_t cs, uint8_t function) {
  bool end = vector == ProgramEnd || (vector == DosService && function == EndProgramFunction);
  return end && cs == s.machine.programSegmentPrefix();
}

Registers registersOf(Session& s) {
  Registers r;
  r.ax = static_cast<uint16_t>(s.reg(UC_X86_REG_EAX));
  r.bx = static_cast<uint16_t>(s.reg(UC_X86_REG_EBX));
  r.cx = static_cast<uint16_t>(s.reg(UC_X86_REG_ECX));
  r.dx = static_cast<uint16_t>(s.reg(UC_X86_REG_EDX));
  r.si = static_cast<uint16_t>(s.reg(UC_X86_REG_ESI));
  r.di = static_cast<uint16_t>(s.reg(UC_X86_REG_EDI));
  r.ds = static_cast<uint16_t>(s.reg(UC_X86_REG_DS));
  r.es = static_cast<uint16_t>(s.reg(UC_X86_REG_ES));
  return r;
}

void serviceInterrupt(Session& s, uint8_t vector, uint16_t cs, uint16_t ip) {
  Registers r = registersOf(s);
  uint32_t eflags = s.reg(UC_X86_REG_EFLAGS);
  r.flags = static_cast<uint16_t>(eflags);
  if (s.stop) return;

  if (endsProgram(s, vector, cs, r.ah)) {
    s.endedByDos = true;
    s.halt(Stop::Ended, vector == ProgramEnd ? "ended through INT 20h" : "ended through INT 21h function 00h");
    return;
  }
  if (!s.machine.interrupt(vector, r)) {
    s.halt(Stop::UnexpectedInterrupt, "INT " + HexByte(vector) + "h with AX=" + HexByte(r.ah) + HexByte(r.al) +
                                          "h has no service, at " + SegmentOffset(cs, ip));
    return;
  }

  s.setLow(UC_X86_REG_EAX, r.ax);
  s.setLow(UC_X86_REG_EBX, r.bx);
  s.setLow(UC_X86_REG_ECX, r.cx);
  s.setLow(UC_X86_REG_EDX, r.dx);
  s.setLow(UC_X86_REG_ESI, r.si);
  s.setLow(UC_X86_REG_EDI, r.di);
  s.set(UC_X86_REG_DS, r.ds);
  s.set(UC_X86_REG_ES, r.es);
  s.segmentsStale = true;
  // Services answer in the carry and zero flags and return with them (RETF 2);
  // every other flag is as it was at the INT.
  constexpr uint32_t Answered = CarryFlag | ZeroFlag;
  s.set(UC_X86_REG_EFLAGS, (eflags & ~Answered) | (r.flags & Answered));

  if (s.machine.ended()) s.halt(Stop::Ended, "ended through INT 21h function 4Ch");
  // A service may have stopped short, its time up.
  s.checkTime();
}

}  // namespace

// Before the block of code at `address`, of `size` bytes, runs.
void OnBlock(uc_engine*, uint64_t address, uint32_t size, void* user) {
  auto& s = *static_cast<Session*>(user);
  s.blockStart = static_cast<uint32_t>(address);
  s.blockEnd = static_cast<uint32_t>(address + size);
}

// Before the instruction at `address`, of `size` bytes, runs.
void OnCode(uc_engine*, uint64_t address, uint32_t size, void* user) {
  auto& s = *static_cast<Session*>(user);
  if (s.exitsStale) s.sendExits();
  s.processor.settle(s.machine);
  if (s.watchInterruptFlag) {
    s.watchInterruptFlag = false;
    s.guarded([&] { s.syncInterruptFlag(); });
  }
  s.current = static_cast<uint32_t>(address);
  s.currentSize = size;
  InstructionAtInto(s.instruction, s.memory, s.current);
  // Memory goes back as the program left it before the next instruction runs.
  if (s.wrapPending) {
    s.pause();
    return;
  }
  if (s.codeSegmentMayChange) {
    s.codeBase = s.reg(UC_X86_REG_CS) << 4;
    s.codeSegmentMayChange = false;
  }
  if (s.segmentsMayChange) {
    s.segmentsStale = true;
    s.segmentsMayChange = false;
  }
  if (codePastTheEnd(s, size)) return;
  if (s.instructions >= s.budget) {
    s.address = s.current;
    s.halt(Stop::BudgetExhausted,
           "the budget of " + std::to_string(s.budget) + " instructions ran out at " + s.here());
    if (s.hooks) s.hooks->atBudget(s.machine, s.outcome(static_cast<uint16_t>(s.codeBase >> 4)));
    return;
  }
  if (s.instructions % ClockCheckInterval == 0) {
    s.checkTime();
    if (s.stop) return;
  }
  if (const RefusedInstruction* lacked = s.processor.beforeInstruction(s.instruction)) {
    std::string what = lacked->invalid ? "invalid instruction: " : "an instruction the emulated CPU cannot run: ";
    s.fault(lacked->invalid ? InvalidOpcode : 0, what + lacked->name + " at " + s.here());
    return;
  }
  ++s.instructions;
  if (s.progress) {
    s.progress->instructions = s.instructions;
    s.progress->address = s.current;
  }
  noteInstruction(s);
}

void InterruptAtCurrent(Session& s, uint8_t vector) {
  if (s.exitsStale) s.sendExits();
  uint16_t cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  uint16_t ip = OffsetIn(cs, s.current);
  if (!IsSoftwareInterrupt(s.instruction, vector)) {
    s.fault(vector, "CPU exception " + HexByte(vector) + "h at " + SegmentOffset(cs, ip));
    return;
  }
  s.vector = vector;
  s.address = s.current;
  s.guarded([&] { serviceInterrupt(s, vector, cs, ip); });
}

void OnInterrupt(uc_engine*, uint32_t number, void* user) {
  InterruptAtCurrent(*static_cast<Session*>(user), static_cast<uint8_t>(number));
}

uint32_t OnIn(uc_engine*, uint32_t port, int size, void* user) {
  auto& s = *static_cast<Session*>(user);
  uint32_t value = 0;
  s.guarded([&] {
    for (int i = 0; i < size; ++i) {
      value |= static_cast<uint32_t>(s.machine.inPort(static_cast<uint16_t>(port + i))) << (8 * i);
    }
  });
  return value;
}

// Every read (unicorn calls it again for each half of one that crosses a
// page; each half lies within the segment the whole does).
void OnRead(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
  auto& s = *static_cast<Session*>(user);
  if (s.stop) return;
  // (No byte wrapped is one of the tick count's: the first bytes of a segment never are.)
  if (std::optional<uint64_t> end = s.wrapEnd(address, size, false)) {
    s.readPastEnd(address, size, *end);
  } else if (!s.withinASegment(address, size)) {
    s.segmentOverrun(address, false);
    return;
  }
  constexpr sim::MemoryRange Ticks = sim::Machine::TickCount;
  if (address + size <= Ticks.from || address >= Ticks.to) return;
  s.guarded([&] {
    for (int i = 0; i < size; ++i) {
      uint64_t a = address + i;
      if (sim::Machine::readWatched(a)) s.machine.beforeProgramRead(static_cast<uint32_t>(a));
    }
  });
}

// Every write, before it is made: the machine sees those to low and video
// memory, and the watch for untranslatable instructions sees them all.
void OnWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value, void* user) {
  auto& s = *static_cast<Session*>(user);
  if (s.stop) {
    s.keepOverwritten(address, size);
    return;
  }
  std::optional<uint64_t> end = s.wrapEnd(address, size, true);
  if (!end && !s.withinASegment(address, size)) {
    s.keepOverwritten(address, size);
    s.segmentOverrun(address, true);
    return;
  }
  if (address >= sim::Machine::MemorySize) return;
  uint64_t written = s.processor.written(static_cast<uint32_t>(address), size, static_cast<uint64_t>(value));
  if (end) {
    s.writePastEnd(address, size, written, *end);
  } else {
    s.beforeCpuWrite(address, size, written);
  }
}

}  // namespace emulator
