// The CPU is unicorn in 16-bit mode with the machine's memory mapped in place,
// so the program's own loads and stores need no copying; only the accesses
// the machine must see (tick count, low memory, video memory) are hooked.
#include "emulator/runner.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/pc.h"

namespace emulator {

namespace {

constexpr uint32_t TickCount = pc::Linear(pc::BiosDataSegment, pc::TimerTicks);  // four bytes
constexpr uint32_t InterruptFlag = platform::Registers::InterruptFlag;
constexpr uint8_t IntImmediate = 0xCD;
constexpr uint8_t Cli = 0xFA, Sti = 0xFB, Popf = 0x9D, Iret = 0xCF;
// The CPU never reaches it: past the end of the mapped memory.
constexpr uint64_t Unreachable = sim::Machine::MemorySize;

struct Session {
  sim::Machine& machine;
  uc_engine* uc = nullptr;
  uint64_t budget = 0;
  uint64_t instructions = 0;
  bool watchInterruptFlag = false;
  std::optional<Stop> stop;
  std::string detail;
  uint8_t vector = 0;
  uint32_t address = 0;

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
};

void onCode(uc_engine*, uint64_t address, uint32_t, void* user) {
  auto& s = *static_cast<Session*>(user);
  if (s.watchInterruptFlag) {
    s.watchInterruptFlag = false;
    s.syncInterruptFlag();
  }
  if (s.instructions >= s.budget) {
    s.address = static_cast<uint32_t>(address);
    s.halt(Stop::BudgetExhausted, "the budget of " + std::to_string(s.budget) + " instructions ran out");
    return;
  }
  ++s.instructions;
  uint8_t opcode = address < sim::Machine::MemorySize ? s.machine.peek(static_cast<uint32_t>(address)) : 0;
  if (opcode == Cli) s.machine.setInterruptFlag(false);
  if (opcode == Sti) s.machine.setInterruptFlag(true);
  if (opcode == Popf || opcode == Iret) s.watchInterruptFlag = true;
}

void onInterrupt(uc_engine*, uint32_t number, void* user) {
  auto& s = *static_cast<Session*>(user);
  uint16_t cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  uint16_t ip = static_cast<uint16_t>(s.reg(UC_X86_REG_EIP));
  uint32_t after = sim::Machine::linear(cs, ip);
  uint8_t vector = static_cast<uint8_t>(number);
  s.vector = vector;
  // A software interrupt has left IP just past its INT; a CPU exception
  // leaves IP on the instruction that caused it.
  bool software = after >= 2 && s.machine.peek(after - 2) == IntImmediate && s.machine.peek(after - 1) == vector;
  if (!software) {
    s.address = after;
    char text[80];
    std::snprintf(text, sizeof text, "CPU exception %02Xh at %04X:%04X", vector, cs, ip);
    s.halt(Stop::CpuFault, text);
    return;
  }
  s.address = after - 2;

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

  if (!s.machine.interrupt(vector, r)) {
    char text[80];
    std::snprintf(text, sizeof text, "INT %02Xh with AX=%04Xh has no service, at %04X:%04X", vector,
                  static_cast<unsigned>(r.ax), cs, static_cast<uint16_t>(ip - 2));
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
  for (int i = 0; i < size; ++i) value |= static_cast<uint32_t>(s.machine.inPort(static_cast<uint16_t>(port + i))) << (8 * i);
  return value;
}

bool inRange(uint32_t address, uint32_t begin, uint32_t end) { return address >= begin && address < end; }

void onRead(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
  auto& s = *static_cast<Session*>(user);
  for (int i = 0; i < size; ++i) {
    uint32_t a = static_cast<uint32_t>(address + i);
    if (inRange(a, TickCount, TickCount + 4)) s.machine.beforeRead(a);
  }
}

void onWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value, void* user) {
  auto& s = *static_cast<Session*>(user);
  // Byte by byte from the lowest address, as the bus carries a word on an 8086.
  for (int i = 0; i < size; ++i) {
    uint32_t a = static_cast<uint32_t>(address + i);
    if (inRange(a, 0, pc::LowMemoryEnd) || inRange(a, pc::VideoMemoryStart, pc::VideoMemoryEnd)) {
      s.machine.afterWrite(a, static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    }
  }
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
  }
  return "?";
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

  Session s{machine, nullptr, 0, 0, false, std::nullopt, {}, 0, 0};
  s.budget = options.instructionBudget;
  uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &s.uc);
  if (err != UC_ERR_OK) return failedSetup(outcome, "uc_open", err);
  err = uc_mem_map_ptr(s.uc, 0, sim::Machine::MemorySize, UC_PROT_ALL, machine.memory());
  if (err != UC_ERR_OK) {
    uc_close(s.uc);
    return failedSetup(outcome, "uc_mem_map_ptr", err);
  }

  uc_hook hooks[6];
  uc_hook_add(s.uc, &hooks[0], UC_HOOK_CODE, reinterpret_cast<void*>(onCode), &s, 1, 0);
  uc_hook_add(s.uc, &hooks[1], UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt), &s, 1, 0);
  uc_hook_add(s.uc, &hooks[2], UC_HOOK_INSN, reinterpret_cast<void*>(onIn), &s, 1, 0, UC_X86_INS_IN);
  // A hook's range is tested against the first byte of an access, so each
  // range starts early enough to catch a dword access that reaches into it.
  uc_hook_add(s.uc, &hooks[3], UC_HOOK_MEM_READ, reinterpret_cast<void*>(onRead), &s, TickCount - 3, TickCount + 3);
  uc_hook_add(s.uc, &hooks[4], UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(onWrite), &s, 0, pc::LowMemoryEnd - 1);
  uc_hook_add(s.uc, &hooks[5], UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(onWrite), &s, pc::VideoMemoryStart - 3,
              pc::VideoMemoryEnd - 1);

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

  err = uc_emu_start(s.uc, sim::Machine::linear(entry.cs, entry.ip), Unreachable, 0, 0);
  if (!s.stop && err != UC_ERR_OK) {
    // Unicorn 2.0.1 reads IP back as a linear address after some stops, so
    // the place is reported as the machine's linear address as it stands.
    char text[120];
    std::snprintf(text, sizeof text, "the CPU stopped: %s", uc_strerror(err));
    s.stop = Stop::CpuFault;
    s.detail = text;
    s.address = s.reg(UC_X86_REG_EIP);
  }
  if (!s.stop) {
    // A HLT or an end of emulation returns success, but only function 4Ch ends a program.
    s.stop = Stop::StoppedWithoutEnd;
    s.detail = "the CPU stopped without INT 21h function 4Ch";
  }
  // Unicorn 2.0.1's uc_close does not free the bitmaps it keeps of code pages
  // the program wrote to many times (a program polling for a key does);
  // flushing the translated code first frees them. (In 2.0.1 the macro for
  // UC_CTL_TB_FLUSH is named uc_ctl_flush_tlb.)
  uc_ctl_flush_tlb(s.uc);
  uc_close(s.uc);

  outcome.stop = *s.stop;
  outcome.detail = s.detail;
  outcome.instructions = s.instructions;
  outcome.vector = s.vector;
  outcome.address = s.address;
  outcome.exitCode = machine.exitCode();
  return outcome;
}

}  // namespace emulator
