// The run from the loader's entry to the stop: unicorn set up on the
// machine's memory with the session's hooks, and started again after each
// stop the session goes on from.
#include "emulator/runner.h"

#include <string>

#include "emulator/place.h"
#include "emulator/session.h"
#include "platform/pc.h"

namespace emulator {

namespace {

constexpr uint8_t FarReturnReleasing = 0xCA;

// A failure of unicorn that is the program's doing: its code or its
// addresses, not the library refusing what the runner asked.
bool causedByProgram(uc_err err) {
  switch (err) {
    case UC_ERR_READ_UNMAPPED: case UC_ERR_WRITE_UNMAPPED: case UC_ERR_FETCH_UNMAPPED:
    case UC_ERR_READ_PROT: case UC_ERR_WRITE_PROT: case UC_ERR_FETCH_PROT:
    case UC_ERR_READ_UNALIGNED: case UC_ERR_WRITE_UNALIGNED: case UC_ERR_FETCH_UNALIGNED:
    case UC_ERR_INSN_INVALID: case UC_ERR_EXCEPTION:
      return true;
    default:
      return false;
  }
}

// Unicorn stopped at one of its exits. If the instruction there is still one
// it cannot take, that ends the run; if the program has since changed those
// bytes, the exit goes and the run goes on from there (returns true then).
bool atUntranslatable(Session& s) {
  uint16_t cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  uint32_t pc = sim::Machine::linear(cs, static_cast<uint16_t>(s.reg(UC_X86_REG_EIP)));
  if (s.stop || !s.untranslatable.places().count(pc)) return false;  // a HLT
  s.current = pc;
  s.instruction = InstructionAt(s.memory, pc);
  if (const RefusedInstruction* u = Untranslatable(s.instruction)) {
    std::string what = u->invalid ? "invalid instruction: " : "an instruction the emulated CPU cannot run: ";
    s.fault(u->invalid ? InvalidOpcode : 0, what + u->name + " at " + SegmentOffset(cs, OffsetIn(cs, pc)));
    return false;
  }
  // The code translated up to the exit goes, so that it is translated again.
  s.untranslatable.forget(pc);
  s.sendExits();
  s.check("uc_ctl_remove_cache", uc_ctl_remove_cache(s.uc, 0, sim::Machine::MemorySize));
  return !s.stop;
}

// Unicorn returned an error of the program's. Unicorn 2.0.1 reads IP back as a linear address
// after some stops, so the place is the instruction the code hook saw last.
// Returns true if the run goes on, after an INT 06h that the machine serves.
bool afterError(Session& s, uc_err err) {
  s.address = s.current;
  Instruction i = InstructionAt(s.memory, s.current);
  switch (err) {
    case UC_ERR_INSN_INVALID:
      // Unicorn stops on interrupt 6 as on an invalid opcode, that of INT 06h too.
      if (IsSoftwareInterrupt(i, InvalidOpcode)) {
        InterruptAtCurrent(s, InvalidOpcode);
        s.current += static_cast<uint32_t>(i.prefixes.length) + 2;
        return !s.stop;
      }
      s.vector = InvalidOpcode;
      s.halt(Stop::CpuFault, "invalid instruction at " + s.here());
      return false;
    case UC_ERR_READ_UNMAPPED: case UC_ERR_WRITE_UNMAPPED:
      // Past the end of memory, which in real mode only an offset past FFFFh reaches.
      if (!s.limitsKnown) break;
      s.segmentOverrun(0, err == UC_ERR_WRITE_UNMAPPED);
      return false;
    case UC_ERR_FETCH_UNMAPPED:
      if (!s.limitsKnown) break;
      s.vector = SegmentOverrun;
      s.halt(Stop::CpuFault, "CPU exception 0Dh: the instruction at " + s.here() + " runs past the end of its segment");
      return false;
    default:
      break;
  }
  s.halt(Stop::CpuFault, std::string("the CPU stopped: ") + uc_strerror(err) + " at " + s.here());
  return false;
}

// A far return in real mode, made by the session: with memory hooks,
// unicorn 2.0.1 writes the linear address of the RETF over the IP it has
// popped before it pops CS, and returns there. Pops IP (EIP with an
// operand-size prefix) and CS from SS:SP, then releases the immediate's
// bytes of stack; the run goes on at CS:IP.
void farReturn(Session& s) {
  s.farReturnPending = false;
  const Instruction& i = s.instruction;
  uint32_t size = i.prefixes.operand32 ? 4 : 2;
  uint16_t release = i.opcode == FarReturnReleasing ? i.immediate16() : 0;
  uint32_t base = (s.reg(UC_X86_REG_SS) & 0xFFFF) << 4;
  uint32_t esp = s.reg(UC_X86_REG_ESP);
  uint16_t sp = static_cast<uint16_t>(esp);
  if (s.stop) return;
  std::optional<uint32_t> ip = s.readStack(base, sp, size);
  if (!ip) return;
  std::optional<uint32_t> cs = s.readStack(base, static_cast<uint16_t>(sp + size), size);
  if (!cs) return;
  uint32_t offset = i.prefixes.operand32 ? *ip : *ip & 0xFFFF;
  // As IRET and a far JMP: the new IP must lie within the segment, before
  // anything of the return takes effect.
  if (offset >= SegmentEnd) {
    s.fault(SegmentOverrun, "CPU exception 0Dh: the far return at " + s.here() +
                                " goes past the end of its segment");
    return;
  }
  uint16_t segment = static_cast<uint16_t>(*cs);
  s.set(UC_X86_REG_CS, segment);
  s.set(UC_X86_REG_EIP, offset);
  s.set(UC_X86_REG_ESP, (esp & 0xFFFF0000u) | static_cast<uint16_t>(sp + 2 * size + release));
  s.segmentsStale = true;
  s.current = segment * 16u + offset;
}

// Opens unicorn on the machine's memory with the hooks, the exits and the
// registers DOS starts the program with. False if the library refused any
// of it (the session says which call).
bool setUp(Session& s, const EntryState& entry) {
  if (!s.check("uc_open", uc_open(UC_ARCH_X86, UC_MODE_16, &s.uc))) return false;
  uc_err mapped = uc_mem_map_ptr(s.uc, 0, s.memory.size(), UC_PROT_ALL, s.memory.data());
  if (!s.check("uc_mem_map_ptr", mapped)) return false;
  // Every read and write: each is checked against the segment limits; the
  // machine sees the tick count read and those written to low and video
  // memory, and the watch for untranslatable instructions sees every write.
  struct {
    int type;
    void* callback;
  } hooks[] = {
      {UC_HOOK_BLOCK, reinterpret_cast<void*>(OnBlock)},
      {UC_HOOK_CODE, reinterpret_cast<void*>(OnCode)},
      {UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt)},
      {UC_HOOK_INSN, reinterpret_cast<void*>(OnIn)},
      {UC_HOOK_MEM_READ, reinterpret_cast<void*>(OnRead)},
      {UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(OnWrite)},
  };
  for (auto [type, callback] : hooks) {
    uc_hook hook;
    // Over all addresses (begin past end); the instruction hook for IN.
    uc_err err = type == UC_HOOK_INSN ? uc_hook_add(s.uc, &hook, type, callback, &s, 1, 0, UC_X86_INS_IN)
                                      : uc_hook_add(s.uc, &hook, type, callback, &s, 1, 0);
    if (!s.check("uc_hook_add", err)) return false;
  }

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
  // The loader's writes and everything before them are in memory now; from
  // here on the services' writes are watched as the program's are.
  s.untranslatable.scanAll();
  if (!s.check("uc_ctl_exits_enable", uc_ctl_exits_enable(s.uc))) return false;
  s.sendExits();
  s.machine.setMemoryWatcher(&s);
  s.machine.setTimeUp([&s] { return s.outOfTime(); });
  return !s.stop;
}

// Runs unicorn, and again after each stop the session goes on from (an exit
// that no longer stands, a far return, an INT 06h served), until the run is
// stopped.
void runToStop(Session& s) {
  while (!s.stop) {
    if (s.exitsStale) s.sendExits();
    if (s.stop) break;
    uc_err err = s.call("uc_emu_start", uc_emu_start(s.uc, s.current, Unreachable, 0, 0));
    s.processor.settle(s.machine);
    s.putBackOverwritten();
    if (err != UC_ERR_OK && !causedByProgram(err)) {
      s.failed("uc_emu_start", err);
      return;
    }
    if (s.stop) return;
    if (err == UC_ERR_OK && s.farReturnPending) {
      farReturn(s);
      continue;
    }
    if (err == UC_ERR_OK && s.wrapPending) {
      s.wrapPending = false;
      s.putBackPastTheEnd();
      if (s.codeAcross == Session::CodeAcross::Placing) s.placeCode();
      continue;
    }
    bool goOn = err != UC_ERR_OK ? afterError(s, err) : atUntranslatable(s);
    if (!goOn) break;
  }
  if (!s.stop) {
    // A HLT or an end of emulation returns success, but only DOS ends a program.
    s.stop = Stop::StoppedWithoutEnd;
    s.detail = "the CPU stopped without INT 21h function 4Ch";
  }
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

Outcome Run(sim::Machine& machine, const std::vector<uint8_t>& file, const Options& options, RunHooks* hooks) {
  Outcome outcome;
  base::Result<EntryState> load = Load(machine, file, outcome.loadError);
  if (!load) {
    outcome.stop = Stop::LoadRefused;
    outcome.detail = load.error();
    return outcome;
  }
  const EntryState& entry = *load;

  Session s(machine, options, hooks);
  if (!machine.interruptsEnabled()) machine.setInterruptFlag(true);
  s.current = sim::Machine::linear(entry.cs, entry.ip);
  uint16_t cs = entry.cs;
  if (setUp(s, entry)) {
    if (s.budget == 0) s.halt(Stop::BudgetExhausted, "the budget of 0 instructions ran out");
    runToStop(s);
    s.putBackPastTheEnd();
    cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  }
  machine.setMemoryWatcher(nullptr);
  machine.setTimeUp({});
  if (s.uc) {
    // Unicorn 2.0.1's uc_close does not free the bitmaps it keeps of code pages
    // the program wrote to many times (a program polling for a key does, and
    // code that rewrites itself); dropping the translated code of every page
    // first frees them. (A flush of all translated code would too, but it
    // costs about 1 GiB of resident memory on the way.)
    if (options.freeTranslatedCode) {
      s.check("uc_ctl_remove_cache", uc_ctl_remove_cache(s.uc, 0, sim::Machine::MemorySize));
    }
    uc_engine* uc = s.uc;
    s.uc = nullptr;
    s.check("uc_close", uc_close(uc));
  }
  outcome = s.outcome(cs);
  outcome.entry = entry;
  return outcome;
}

}  // namespace emulator
