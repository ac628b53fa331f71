// The CPU is unicorn in 16-bit mode with the machine's memory mapped in place,
// so the program's own loads and stores need no copying; the machine is told
// of the accesses it must see (tick count, low memory, video memory), and
// every write is watched for instructions unicorn cannot translate.
#include "emulator/runner.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <exception>
#include <span>

#include "emulator/prefixes.h"
#include "emulator/untranslatable.h"
#include "platform/pc.h"

namespace emulator {

namespace {

constexpr uint32_t TickCount = pc::Linear(pc::BiosDataSegment, pc::TimerTicks);  // four bytes
constexpr uint32_t InterruptFlag = platform::Registers::InterruptFlag;
constexpr uint8_t IntImmediate = 0xCD, Int3 = 0xCC, Into = 0xCE;
constexpr uint8_t Cli = 0xFA, Sti = 0xFB, Popf = 0x9D, Iret = 0xCF;
constexpr uint8_t ProgramEnd = 0x20;          // INT 20h
constexpr uint8_t EndProgramFunction = 0x00;  // INT 21h AH=00h
constexpr uint8_t InvalidOpcode = 0x06;
constexpr uint8_t SegmentOverrun = 0x0D;
constexpr uint32_t SegmentEnd = 0x10000;
// Invalid programs can be slow to emulate (code that rewrites itself is
// translated again and again), so the clock is read every so many instructions.
constexpr uint64_t ClockCheckInterval = 1024;
// The CPU never reaches it: past the end of the mapped memory.
constexpr uint64_t Unreachable = sim::Machine::MemorySize;

std::string position(uint16_t cs, uint16_t ip) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", cs, ip);
  return text;
}

uint16_t offsetIn(uint16_t segment, uint32_t address) { return static_cast<uint16_t>(address - segment * 16u); }

struct Session {
  explicit Session(sim::Machine& m)
      : machine(m), memory(m.cpuMemory()), untranslatable(memory.data(), static_cast<uint32_t>(memory.size())) {}

  sim::Machine& machine;
  std::span<uint8_t> memory;  // the machine's, mapped for the CPU
  uc_engine* uc = nullptr;
  uint64_t budget = 0;
  uint64_t instructions = 0;
  bool watchInterruptFlag = false;
  std::optional<Stop> stop;
  std::string detail;
  uint8_t vector = 0;
  uint32_t address = 0;
  uint32_t current = 0;  // linear address of the instruction the CPU is on
  uint32_t codeBase = 0;  // CS * 16, read again after an instruction that may change CS
  bool codeSegmentMayChange = true;
  bool endedByDos = false;
  Progress* progress = nullptr;
  std::chrono::milliseconds timeLimit{0};
  std::chrono::steady_clock::time_point deadline;
  UntranslatableWatch untranslatable;
  ProcessorModel processor;

  void halt(Stop why, std::string what) {
    if (!stop) {
      stop = why;
      detail = std::move(what);
    }
    uc_emu_stop(uc);
  }

  uint32_t reg(int id) {
    uint32_t value = 0;
    uc_reg_read(uc, id, &value);
    return value;
  }
  void set(int id, uint32_t value) { uc_reg_write(uc, id, &value); }
  // A 16-bit result into the low half of a 32-bit register, the high half kept.
  void setLow(int id, uint16_t value) { set(id, (reg(id) & 0xFFFF0000u) | value); }

  void syncInterruptFlag() {
    bool enabled = (reg(UC_X86_REG_EFLAGS) & InterruptFlag) != 0;
    if (enabled != machine.interruptsEnabled()) machine.setInterruptFlag(enabled);
  }

  // The places unicorn must not translate, as its exits.
  void setExits() {
    std::vector<uint64_t> exits(untranslatable.places().begin(), untranslatable.places().end());
    exits.push_back(Unreachable);
    uc_ctl_set_exits(uc, exits.data(), exits.size());
  }

  // The machine's services may give up on a program (one that waits for a key
  // nobody types); an exception must not unwind through the CPU library.
  template <typename Call>
  void guarded(Call call) {
    try {
      call();
    } catch (const std::exception& e) {
      halt(Stop::StoppedWithoutEnd, e.what());
    }
  }

  // CS:IP of the instruction the CPU is on.
  std::string here() {
    uint16_t cs = static_cast<uint16_t>(reg(UC_X86_REG_CS));
    return position(cs, offsetIn(cs, current));
  }

  bool outOfTime() const { return timeLimit.count() > 0 && std::chrono::steady_clock::now() >= deadline; }
};

// Where the opcode of the instruction at `instruction` is, past its prefixes.
uint32_t opcodeAt(const sim::Machine& m, uint32_t instruction) {
  uint32_t at = instruction;
  while (at < sim::Machine::MemorySize && at - instruction < LongestInstruction - 1 && IsPrefix(m.peek(at))) ++at;
  return at;
}

// A far JMP, CALL or return, or an IRET: CS may be another after it.
bool mayChangeCodeSegment(const sim::Machine& m, uint32_t instruction) {
  uint32_t at = opcodeAt(m, instruction);
  if (at >= sim::Machine::MemorySize - 1) return true;
  uint8_t opcode = m.peek(at);
  if (opcode == 0xFF) {
    uint8_t operation = (m.peek(at + 1) >> 3) & 7;
    return operation == 3 || operation == 5;
  }
  return opcode == 0xEA || opcode == 0x9A || opcode == 0xCA || opcode == 0xCB || opcode == Iret;
}

// What the CPU was running when it raised `vector`: an INT instruction for
// that vector, or else an exception of the instruction itself.
bool isSoftwareInterrupt(const sim::Machine& m, uint32_t instruction, uint8_t vector) {
  uint32_t at = opcodeAt(m, instruction);
  if (at >= sim::Machine::MemorySize - 1) return false;
  uint8_t opcode = m.peek(at);
  if (opcode == IntImmediate) return m.peek(at + 1) == vector;
  return (opcode == Int3 && vector == 3) || (opcode == Into && vector == 4);
}

void onCode(uc_engine*, uint64_t address, uint32_t, void* user) {
  auto& s = *static_cast<Session*>(user);
  s.processor.settle(s.machine);
  if (s.watchInterruptFlag) {
    s.watchInterruptFlag = false;
    s.guarded([&] { s.syncInterruptFlag(); });
  }
  s.current = static_cast<uint32_t>(address);
  if (s.codeSegmentMayChange) {
    s.codeBase = s.reg(UC_X86_REG_CS) << 4;
    s.codeSegmentMayChange = false;
  }
  if (s.current - s.codeBase >= SegmentEnd) {
    // Unicorn goes on past offset FFFFh; a 386 raises exception 0Dh there.
    s.address = s.current;
    s.vector = SegmentOverrun;
    uint16_t cs = static_cast<uint16_t>(s.codeBase >> 4);
    s.halt(Stop::CpuFault, "CPU exception 0Dh: the code ran past the end of its segment, " + position(cs, 0xFFFF));
    return;
  }
  if (s.instructions >= s.budget) {
    s.address = s.current;
    s.halt(Stop::BudgetExhausted,
           "the budget of " + std::to_string(s.budget) + " instructions ran out at " + s.here());
    return;
  }
  if (s.instructions % ClockCheckInterval == 0 && s.outOfTime()) {
    s.address = s.current;
    s.halt(Stop::TimeLimit, "the time limit of " + std::to_string(s.timeLimit.count()) + " ms ran out at " +
                                std::to_string(s.instructions) + " instructions, at " + s.here());
    return;
  }
  if (const LackedInstruction* lacked = s.processor.beforeInstruction(s.machine, s.current)) {
    s.address = s.current;
    s.vector = lacked->invalid ? InvalidOpcode : 0;
    std::string what = lacked->invalid ? "invalid instruction: " : "an instruction the emulated CPU cannot run: ";
    s.halt(Stop::CpuFault, what + lacked->name + " at " + s.here());
    return;
  }
  ++s.instructions;
  if (s.progress) {
    s.progress->instructions = s.instructions;
    s.progress->address = s.current;
  }
  uint8_t opcode = address < sim::Machine::MemorySize ? s.machine.peek(static_cast<uint32_t>(address)) : 0;
  if (opcode == Cli) s.guarded([&] { s.machine.setInterruptFlag(false); });
  if (opcode == Sti) s.guarded([&] { s.machine.setInterruptFlag(true); });
  if (opcode == Popf || opcode == Iret) s.watchInterruptFlag = true;
  if (mayChangeCodeSegment(s.machine, s.current)) s.codeSegmentMayChange = true;
}

void serviceInterrupt(Session& s, uint8_t vector, uint16_t cs, uint16_t ip);

void onInterrupt(uc_engine*, uint32_t number, void* user) {
  auto& s = *static_cast<Session*>(user);
  uint16_t cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  uint8_t vector = static_cast<uint8_t>(number);
  s.vector = vector;
  s.address = s.current;
  uint16_t ip = offsetIn(cs, s.current);
  if (!isSoftwareInterrupt(s.machine, s.current, vector)) {
    char text[80];
    std::snprintf(text, sizeof text, "CPU exception %02Xh at %04X:%04X", vector, cs, ip);
    s.halt(Stop::CpuFault, text);
    return;
  }
  s.guarded([&] { serviceInterrupt(s, vector, cs, ip); });
}

// DOS ends the program whose PSP is at CS on INT 20h and on function 00h,
// with return code 0; a COM program's RET reaches the INT 20h at PSP:0000.
bool endsProgram(const Session& s, uint8_t vector, uint16_t cs, uint8_t function) {
  bool end = vector == ProgramEnd || (vector == pc::DosService && function == EndProgramFunction);
  return end && cs == s.machine.programSegmentPrefix();
}

void serviceInterrupt(Session& s, uint8_t vector, uint16_t cs, uint16_t ip) {
  platform::Registers r;
  r.ax = static_cast<uint16_t>(s.reg(UC_X86_REG_EAX));
  r.bx = static_cast<uint16_t>(s.reg(UC_X86_REG_EBX));
  r.cx = static_cast<uint16_t>(s.reg(UC_X86_REG_ECX));
  r.dx = static_cast<uint16_t>(s.reg(UC_X86_REG_EDX));
  r.si = static_cast<uint16_t>(s.reg(UC_X86_REG_ESI));
  r.di = static_cast<uint16_t>(s.reg(UC_X86_REG_EDI));
  r.ds = static_cast<uint16_t>(s.reg(UC_X86_REG_DS));
  r.es = static_cast<uint16_t>(s.reg(UC_X86_REG_ES));
  uint32_t eflags = s.reg(UC_X86_REG_EFLAGS);
  r.flags = static_cast<uint16_t>(eflags);

  if (endsProgram(s, vector, cs, r.ah)) {
    s.endedByDos = true;
    s.halt(Stop::Ended, vector == ProgramEnd ? "ended through INT 20h" : "ended through INT 21h function 00h");
    return;
  }
  if (!s.machine.interrupt(vector, r)) {
    char text[80];
    std::snprintf(text, sizeof text, "INT %02Xh with AX=%04Xh has no service, at %04X:%04X", vector,
                  static_cast<unsigned>(r.ax), cs, ip);
    s.halt(Stop::UnexpectedInterrupt, text);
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
  // Services answer in the carry and zero flags and return with them (RETF 2);
  // every other flag is as it was at the INT.
  constexpr uint32_t Answered = platform::Registers::CarryFlag | platform::Registers::ZeroFlag;
  s.set(UC_X86_REG_EFLAGS, (eflags & ~Answered) | (r.flags & Answered));

  if (s.machine.ended()) s.halt(Stop::Ended, "ended through INT 21h function 4Ch");
}

uint32_t onIn(uc_engine*, uint32_t port, int size, void* user) {
  auto& s = *static_cast<Session*>(user);
  uint32_t value = 0;
  s.guarded([&] {
    for (int i = 0; i < size; ++i) {
      value |= static_cast<uint32_t>(s.machine.inPort(static_cast<uint16_t>(port + i))) << (8 * i);
    }
  });
  return value;
}

bool inRange(uint32_t address, uint32_t begin, uint32_t end) { return address >= begin && address < end; }

void onRead(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
  auto& s = *static_cast<Session*>(user);
  s.guarded([&] {
    for (int i = 0; i < size; ++i) {
      uint32_t a = static_cast<uint32_t>(address + i);
      if (inRange(a, TickCount, TickCount + 4)) s.machine.beforeRead(a);
    }
  });
}

void onWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value, void* user) {
  auto& s = *static_cast<Session*>(user);
  if (address >= sim::Machine::MemorySize) return;
  value = static_cast<int64_t>(s.processor.written(static_cast<uint32_t>(address), size, value));
  if (s.untranslatable.beforeWrite(static_cast<uint32_t>(address), size, static_cast<uint64_t>(value))) s.setExits();
  // Byte by byte from the lowest address, as the bus carries a word on an 8086.
  s.guarded([&] {
    for (int i = 0; i < size; ++i) {
      uint32_t a = static_cast<uint32_t>(address + i);
      if (inRange(a, 0, pc::LowMemoryEnd) || inRange(a, pc::VideoMemoryStart, pc::VideoMemoryEnd)) {
        s.machine.afterWrite(a, static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
      }
    }
  });
}

// Unicorn stopped at one of its exits. If the instruction there is still one
// it cannot take, that ends the run; if the program has since changed those
// bytes, the exit goes and the run goes on from there (returns false then).
bool atUntranslatable(Session& s) {
  uint16_t cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  uint32_t pc = sim::Machine::linear(cs, static_cast<uint16_t>(s.reg(UC_X86_REG_EIP)));
  if (!s.untranslatable.places().count(pc)) return false;  // a HLT
  s.current = s.address = pc;
  std::span<const uint8_t> code = s.memory.subspan(pc);
  if (const Untranslatable* u = UntranslatableAt(code.data(), code.size())) {
    s.vector = u->invalid ? InvalidOpcode : 0;
    std::string what = u->invalid ? "invalid instruction: " : "an instruction the emulated CPU cannot run: ";
    s.halt(Stop::CpuFault, what + u->name + " at " + position(cs, offsetIn(cs, pc)));
    return false;
  }
  // The code translated up to the exit goes, so that it is translated again.
  s.untranslatable.forget(pc);
  s.setExits();
  uc_ctl_remove_cache(s.uc, 0, sim::Machine::MemorySize);
  return true;
}

Outcome failedSetup(Outcome outcome, const char* what, uc_err err) {
  outcome.stop = Stop::CpuFault;
  outcome.detail = std::string(what) + ": " + uc_strerror(err);
  return outcome;
}

}  // namespace

const char* StopName(Stop stop) {
  switch (stop) {
    case Stop::Ended: return "ended";
    case Stop::LoadRefused: return "load refused";
    case Stop::UnexpectedInterrupt: return "unexpected interrupt";
    case Stop::CpuFault: return "CPU fault";
    case Stop::BudgetExhausted: return "instruction budget exhausted";
    case Stop::StoppedWithoutEnd: return "stopped without ending";
    case Stop::TimeLimit: return "time limit exhausted";
    case Stop::InternalError: return "internal error";
  }
  return "?";
}

Outcome Run(sim::Machine& machine, const std::vector<uint8_t>& file, const Options& options) {
  Outcome outcome;
  LoadResult load = Load(machine, file);
  if (!load.entry) {
    outcome.stop = Stop::LoadRefused;
    outcome.loadError = load.error;
    outcome.detail = load.detail;
    return outcome;
  }
  const EntryState& entry = *load.entry;
  outcome.entry = entry;

  Session s(machine);
  s.processor = ProcessorModel(options.processor);
  s.budget = options.instructionBudget;
  s.progress = options.progress;
  s.timeLimit = options.timeLimit;
  s.deadline = std::chrono::steady_clock::now() + options.timeLimit;
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &s.uc);
  if (err != UC_ERR_OK) return failedSetup(outcome, "uc_open", err);
  err = uc_mem_map_ptr(s.uc, 0, s.memory.size(), UC_PROT_ALL, s.memory.data());
  if (err != UC_ERR_OK) {
    uc_close(s.uc);
    return failedSetup(outcome, "uc_mem_map_ptr", err);
  }

  uc_hook hooks[5];
  uc_hook_add(s.uc, &hooks[0], UC_HOOK_CODE, reinterpret_cast<void*>(onCode), &s, 1, 0);
  uc_hook_add(s.uc, &hooks[1], UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt), &s, 1, 0);
  uc_hook_add(s.uc, &hooks[2], UC_HOOK_INSN, reinterpret_cast<void*>(onIn), &s, 1, 0, UC_X86_INS_IN);
  // A hook's range is tested against the first byte of an access, so the
  // range starts early enough to catch a dword access that reaches into it.
  uc_hook_add(s.uc, &hooks[3], UC_HOOK_MEM_READ, reinterpret_cast<void*>(onRead), &s, TickCount - 3, TickCount + 3);
  // Every write: the machine sees those to low and video memory, and the
  // watch for untranslatable instructions sees them all.
  uc_hook_add(s.uc, &hooks[4], UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(onWrite), &s, 1, 0);

  s.set(UC_X86_REG_CS, entry.cs);
  s.set(UC_X86_REG_DS, entry.ds);
  s.set(UC_X86_REG_ES, entry.es);
  s.set(UC_X86_REG_SS, entry.ss);
  s.set(UC_X86_REG_FS, 0);
  s.set(UC_X86_REG_GS, 0);
  s.set(UC_X86_REG_ESP, entry.sp);
  s.set(UC_X86_REG_EFLAGS, InterruptFlag | 0x0002);
  for (int id : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                 UC_X86_REG_EBP}) {
    s.set(id, 0);
  }
  s.set(UC_X86_REG_EIP, entry.ip);
  if (!machine.interruptsEnabled()) machine.setInterruptFlag(true);
  s.untranslatable.scanAll();
  uc_ctl_exits_enable(s.uc);
  s.setExits();

  s.current = sim::Machine::linear(entry.cs, entry.ip);
  if (s.budget == 0) s.halt(Stop::BudgetExhausted, "the budget of 0 instructions ran out");
  err = UC_ERR_OK;
  while (!s.stop) {
    err = uc_emu_start(s.uc, s.current, Unreachable, 0, 0);
    s.processor.settle(machine);
    if (s.stop || err != UC_ERR_OK || !atUntranslatable(s)) break;
  }
  if (!s.stop && err != UC_ERR_OK) {
    // Unicorn 2.0.1 reads IP back as a linear address after some stops, so
    // the place is the instruction the code hook saw last.
    bool invalid = err == UC_ERR_INSN_INVALID;
    if (invalid) s.vector = InvalidOpcode;
    s.address = s.current;
    s.stop = Stop::CpuFault;
    s.detail = (invalid ? std::string("invalid instruction") : std::string("the CPU stopped: ") + uc_strerror(err)) +
               " at " + s.here();
  }
  if (!s.stop) {
    // A HLT or an end of emulation returns success, but only DOS ends a program.
    s.stop = Stop::StoppedWithoutEnd;
    s.detail = "the CPU stopped without INT 21h function 4Ch";
  }
  uint16_t cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  // Unicorn 2.0.1's uc_close does not free the bitmaps it keeps of code pages
  // the program wrote to many times (a program polling for a key does, and
  // code that rewrites itself); dropping the translated code of every page
  // first frees them. (A flush of all translated code would too, but it
  // costs about 1 GiB of resident memory on the way.)
  if (options.freeTranslatedCode) uc_ctl_remove_cache(s.uc, 0, sim::Machine::MemorySize);
  uc_close(s.uc);

  outcome.stop = *s.stop;
  outcome.detail = s.detail;
  outcome.instructions = s.instructions;
  outcome.vector = s.vector;
  outcome.address = s.address;
  outcome.cs = cs;
  outcome.ip = offsetIn(cs, s.address);
  outcome.exitCode = s.endedByDos ? std::optional<uint8_t>(0) : machine.exitCode();
  return outcome;
}

}  // namespace emulator
