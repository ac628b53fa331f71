// The CPU is unicorn in 16-bit mode with the machine's memory mapped in place,
// so the program's own loads and stores need no copying; the machine is told
// of the accesses it must see (tick count, low memory, video memory), and
// every write, the program's and the machine's services', is watched for
// instructions unicorn cannot translate.
//
// Unicorn does not check segment limits; the hooks do, as a real-mode 386
// does: an instruction that starts or runs past offset FFFFh of its code
// segment, and an access past offset FFFFh of its segment, raise exception
// 0Dh (0Ch for the stack segment) before they take effect. An 8086 or 80186
// has no limit: the offset wraps to 0000h. Unicorn goes on to the linear
// addresses past the segment's end instead, so for the one instruction that
// reaches there the session puts the bytes from the segment's start in their
// place, and memory back before the next (see Session::wrapEnd).
#include "emulator/runner.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>

#include "emulator/place.h"
#include "emulator/prefixes.h"
#include "emulator/untranslatable.h"
#include "platform/pc.h"

namespace emulator {

namespace {

constexpr uint32_t TickCount = LinearAddress(BiosDataSegment, TimerTicks);  // four bytes
constexpr uint8_t IntImmediate = 0xCD, Int3 = 0xCC, Into = 0xCE;
constexpr uint8_t Cli = 0xFA, Sti = 0xFB, Popf = 0x9D, Iret = 0xCF;
constexpr uint8_t FarReturn = 0xCB, FarReturnReleasing = 0xCA;
constexpr uint8_t ProgramEnd = 0x20;          // INT 20h
constexpr uint8_t EndProgramFunction = 0x00;  // INT 21h AH=00h
constexpr uint8_t InvalidOpcode = 0x06;
constexpr uint8_t StackFault = 0x0C;
constexpr uint8_t SegmentOverrun = 0x0D;
constexpr uint32_t SegmentEnd = 0x10000;
// Unicorn reads the second word of a far pointer (LES, LDS, far CALL and JMP
// through memory, BOUND) 2 bytes on from the linear address of the first,
// not at the offset 2 on: with the first at offset FFFFh it begins a byte
// past the end of the segment. An 8086's access begins no further past it.
constexpr uint32_t FarthestPastTheEnd = 1;
// Invalid programs can be slow to emulate (code that rewrites itself is
// translated again and again), so the clock is read every so many instructions.
constexpr uint64_t ClockCheckInterval = 1024;
// The CPU never reaches it: past the end of the mapped memory.
constexpr uint64_t Unreachable = sim::Machine::MemorySize;

constexpr int SegmentRegisterIds[SegmentRegisterCount] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                                                          UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};

uint16_t offsetIn(uint16_t segment, uint32_t address) { return static_cast<uint16_t>(address - segment * 16u); }

bool inRange(uint64_t address, uint32_t begin, uint32_t end) { return address >= begin && address < end; }

// Whether an 8086's access of `size` bytes at `at` through the segment at
// `base` runs past the segment's end, as unicorn makes it.
bool runsPastEnd(uint32_t base, uint64_t at, int size) {
  uint64_t end = base + uint64_t{SegmentEnd};
  return at >= base && at <= end + FarthestPastTheEnd && at + static_cast<uint64_t>(size) > end;
}

std::string hexByte(uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
  return text;
}

// --- Instructions, as far as the session must know them ---------------------

// The first bytes of an instruction (zeros past the end of memory).
struct Instruction {
  uint8_t bytes[LongestInstruction + 3] = {};
  size_t length = 0;  // of bytes that memory holds
  Prefixes prefixes;
  uint8_t opcode = 0;
  uint8_t second = 0;  // of a two-byte opcode (0Fh xx)
  uint8_t modrm = 0;   // the byte after the opcode
  uint8_t sib = 0;     // the byte after that

  int reg() const { return (modrm >> 3) & 7; }
  // The word after a one-byte opcode (RETF's count of bytes to release).
  uint16_t immediate16() const { return static_cast<uint16_t>(modrm | sib << 8); }
  // Whether memory holds the instruction's bytes up to `count` past its prefixes.
  bool holds(size_t count) const { return prefixes.length + count <= length; }
};

Instruction instructionAt(const sim::Machine& m, uint32_t at) {
  Instruction i;
  if (at >= sim::Machine::MemorySize) return i;
  i.length = sim::Machine::MemorySize - at < LongestInstruction ? sim::Machine::MemorySize - at : LongestInstruction;
  // Inside memory by the two lines above: taken without a check, as this
  // runs before every instruction.
  std::span<const uint8_t> code = m.memory().subspan(at, i.length);
  std::memcpy(i.bytes, code.data(), code.size());
  i.prefixes = ReadPrefixes(i.bytes, i.length);
  const uint8_t* op = i.bytes + i.prefixes.length;
  i.opcode = op[0];
  bool twoByte = i.opcode == 0x0F;
  i.second = twoByte ? op[1] : 0;
  i.modrm = op[twoByte ? 2 : 1];
  i.sib = op[twoByte ? 3 : 2];
  return i;
}

// What an instruction may change that the session keeps a copy of.
struct Effects {
  bool codeSegment = false;      // a far JMP, CALL or return, or an IRET
  bool segments = false;         // any segment register
  bool controlRegister0 = false; // MOV CR0 or LMSW: the program may leave real mode
};

Effects effectsOf(const Instruction& i) {
  Effects e;
  if (!i.holds(2)) {
    e.codeSegment = e.segments = true;
    return e;
  }
  uint8_t op = i.opcode;
  e.codeSegment = (op == 0xFF && (i.reg() == 3 || i.reg() == 5)) || op == 0xEA || op == 0x9A ||
                  op == FarReturnReleasing || op == FarReturn || op == Iret;
  if (op == 0x0F) {
    uint8_t s = i.second;
    e.segments = s == 0xA1 || s == 0xA9 || s == 0xB2 || s == 0xB4 || s == 0xB5;  // POP FS, POP GS, LSS, LFS, LGS
    e.controlRegister0 = (s == 0x22 && i.reg() == 0) || (s == 0x01 && i.reg() == 6);
  } else {
    // MOV Sreg, POP ES, POP SS, POP DS, LES, LDS
    e.segments = e.codeSegment || op == 0x8E || op == 0x07 || op == 0x17 || op == 0x1F || op == 0xC4 || op == 0xC5;
  }
  return e;
}

// What the CPU was running when it raised `vector`: an INT instruction for
// that vector, or else an exception of the instruction itself.
bool isSoftwareInterrupt(const Instruction& i, uint8_t vector) {
  if (!i.holds(2)) return false;
  if (i.opcode == IntImmediate) return i.modrm == vector;
  return (i.opcode == Int3 && vector == 3) || (i.opcode == Into && vector == 4);
}

// Whether a ModRM memory operand is based on BP, EBP or ESP, which makes SS
// its segment unless a prefix names another.
bool stackBased(uint8_t modrm, uint8_t sib, bool address32) {
  int mod = modrm >> 6, rm = modrm & 7;
  if (!address32) return rm == 2 || rm == 3 || (rm == 6 && mod != 0);
  if (rm == 4) return (sib & 7) == 4 || ((sib & 7) == 5 && mod != 0);
  return rm == 5 && mod != 0;
}

// The segment register an access of instruction `i` at `address` is made
// through. `destination` is where a string instruction's ES:DI points.
SegmentRegister segmentOfAccess(const Instruction& i, bool write, uint64_t address, uint64_t destination) {
  using enum SegmentRegister;
  SegmentRegister data = i.prefixes.segmentOverride ? i.prefixes.segment : Ds;
  SegmentRegister operand = i.prefixes.segmentOverride                              ? i.prefixes.segment
                            : stackBased(i.modrm, i.sib, i.prefixes.address32) ? Ss
                                                                                    : Ds;
  uint8_t op = i.opcode;
  if (op == 0x0F) {
    uint8_t s = i.second;
    return s == 0xA0 || s == 0xA1 || s == 0xA8 || s == 0xA9 ? Ss : operand;  // PUSH, POP FS and GS
  }
  if (op >= 0x50 && op <= 0x5F) return Ss;  // PUSH, POP a register
  switch (op) {
    // PUSH and POP of segment registers, PUSHA, POPA, PUSH immediate, far
    // CALL, PUSHF, POPF, returns, ENTER, LEAVE, IRET, near CALL
    case 0x06: case 0x07: case 0x0E: case 0x16: case 0x17: case 0x1E: case 0x1F: case 0x60: case 0x61:
    case 0x68: case 0x6A: case 0x9A: case 0x9C: case 0x9D: case 0xC2: case 0xC3: case 0xC8: case 0xC9:
    case 0xCA: case 0xCB: case 0xCF: case 0xE8:
      return Ss;
    // String instructions: the source through DS (or the prefix's), the destination through ES.
    case 0xAA: case 0xAB: case 0xAE: case 0xAF: case 0x6C: case 0x6D:  // STOS, SCAS, INS
      return Es;
    case 0xAC: case 0xAD: case 0x6E: case 0x6F:  // LODS, OUTS
      return data;
    case 0xA4: case 0xA5:  // MOVS
      return write ? Es : data;
    case 0xA6: case 0xA7:  // CMPS
      return address == destination ? Es : data;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: case 0xD7:  // MOV with an offset, XLAT
      return data;
    case 0x8F:  // POP to memory: the stack is read, the operand written
      return write ? operand : Ss;
    case 0xFF:  // near and far CALL and PUSH from memory: the operand is read, the stack written
      return (i.reg() == 2 || i.reg() == 3 || i.reg() == 6) && write ? Ss : operand;
    default:
      return operand;
  }
}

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

// --- The session ------------------------------------------------------------

struct Session : sim::MemoryWatcher {
  Session(sim::Machine& m, const Options& options)
      : machine(m),
        memory(m.cpuMemory()),
        budget(options.instructionBudget),
        progress(options.progress),
        timeLimit(options.timeLimit),
        deadline(std::chrono::steady_clock::now() + options.timeLimit),
        failingCall(options.failingCall),
        untranslatable(memory.data(), static_cast<uint32_t>(memory.size())),
        processor(options.processor),
        offsetsWrap(OffsetsWrap(options.processor)) {}
  ~Session() override { machine.setMemoryWatcher(nullptr); }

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
  // The bases of ES, CS, SS, DS, FS and GS, read again when one may have changed.
  uint32_t segmentBase[SegmentRegisterCount] = {};
  bool segmentsStale = true;
  bool segmentsMayChange = false;
  // Segments are real mode's, 64 KiB from their register times 16, until
  // the program writes CR0: then it may have loaded others.
  bool limitsKnown = true;
  bool endedByDos = false;
  // The CPU stopped before a far return, which the session makes (see farReturn).
  bool farReturnPending = false;
  Progress* progress = nullptr;
  std::chrono::milliseconds timeLimit{0};
  std::chrono::steady_clock::time_point deadline;
  std::string failingCall;
  UntranslatableWatch untranslatable;
  ProcessorModel processor;
  // Bytes the CPU wrote once the run was to stop, with what they replaced:
  // put back, so that memory is as the stop found it.
  struct Overwritten {
    uint32_t address;
    uint8_t value;
  };
  std::vector<Overwritten> overwritten;
  // An 8086 or 80186: an offset wraps within its segment (see wrapEnd).
  bool offsetsWrap = false;
  // The instruction the CPU is on reached past the end of a segment: the CPU
  // stops before the next, for the session to put memory back.
  bool wrapPending = false;
  // The instruction at `current` runs across the end of CS: the CPU stops
  // before it for the session to put the bytes from CS:0000 on past the end
  // (Placing), and then runs it from them (Placed); see placeCode.
  enum class CodeAcross : uint8_t { No, Placing, Placed };
  CodeAcross codeAcross = CodeAcross::No;
  // The bytes past the end of a segment that the session changed for the
  // instruction, with what they held.
  std::vector<Overwritten> pastTheEnd;
  // What the machine's own services wrote since the session last looked:
  // ranges of addresses [from, to), and whether that made new exits.
  struct Written {
    uint32_t from;
    uint32_t to;
  };
  std::vector<Written> serviceWrites;

  // Told of each byte as it is written; looked at once the call is over.
  // Writes near one another (a line of text, and the cursor in the data
  // area beside the screen) are kept as a few ranges, each a little wider
  // than its bytes, which costs nothing but a little more translating again.
  void serviceWrote(uint32_t at, uint8_t) override {
    if (at >= memory.size()) return;
    constexpr uint32_t Near = 16;
    constexpr size_t Recent = 4;
    for (size_t i = serviceWrites.size(); i > 0 && i + Recent > serviceWrites.size(); --i) {
      Written& w = serviceWrites[i - 1];
      if (at + Near >= w.from && at <= w.to + Near) {
        w.from = std::min(w.from, at);
        w.to = std::max(w.to, at + 1);
        return;
      }
    }
    serviceWrites.push_back({at, at + 1});
  }

  // After a call into the machine: what its services wrote is code to the
  // CPU as the program's own writes are. The exits take what it made, and
  // unicorn, which sees only the CPU's writes, drops what it translated of
  // the bytes before it runs them again.
  void afterServiceWrites() {
    bool newExits = false;
    for (const Written& w : serviceWrites) newExits |= untranslatable.written(w.from, w.to);
    if (newExits) setExits();
    for (const Written& w : serviceWrites) {
      if (!check("uc_ctl_remove_cache", uc_ctl_remove_cache(uc, w.from, w.to))) break;
    }
    serviceWrites.clear();
  }

  void halt(Stop why, std::string what) {
    if (!stop) {
      stop = why;
      detail = std::move(what);
    }
    if (!uc) return;
    uc_err err = call("uc_emu_stop", uc_emu_stop(uc));
    // The run would go on: what it reports is not to be trusted.
    if (err != UC_ERR_OK) failed("uc_emu_stop", err);
  }

  // Stops the CPU before the instruction it is on, for the session to go on with.
  void pause() { check("uc_emu_stop", uc_emu_stop(uc)); }

  // A unicorn call's result, failed if the options say so.
  uc_err call(const char* name, uc_err err) const {
    return err == UC_ERR_OK && failingCall == name ? UC_ERR_NOMEM : err;
  }
  // The library refused a call: the emulation itself failed, whatever the
  // program did (the first such call is the one reported).
  void failed(const char* name, uc_err err) {
    if (stop == Stop::InternalError) return;
    stop = Stop::InternalError;
    detail = std::string(name) + ": " + uc_strerror(err);
  }
  // True if the call succeeded; otherwise the run stops as failed.
  bool check(const char* name, uc_err err) {
    err = call(name, err);
    if (err == UC_ERR_OK) return true;
    failed(name, err);
    halt(Stop::InternalError, {});
    return false;
  }

  uint32_t reg(int id) {
    uint32_t value = 0;
    return check("uc_reg_read", uc_reg_read(uc, id, &value)) ? value : 0;
  }
  void set(int id, uint32_t value) { check("uc_reg_write", uc_reg_write(uc, id, &value)); }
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
    check("uc_ctl_set_exits", uc_ctl_set_exits(uc, exits.data(), exits.size()));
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
    if (!serviceWrites.empty()) afterServiceWrites();
  }

  // CS:IP of the instruction the CPU is on.
  std::string here() {
    uint16_t cs = static_cast<uint16_t>(reg(UC_X86_REG_CS));
    return SegmentOffset(cs, offsetIn(cs, current));
  }

  bool outOfTime() const { return timeLimit.count() > 0 && std::chrono::steady_clock::now() >= deadline; }

  void readSegments() {
    int ids[SegmentRegisterCount];
    uint32_t values[SegmentRegisterCount] = {};
    void* into[SegmentRegisterCount];
    for (int i = 0; i < SegmentRegisterCount; ++i) {
      ids[i] = SegmentRegisterIds[i];
      into[i] = &values[i];
    }
    if (!check("uc_reg_read_batch", uc_reg_read_batch(uc, ids, into, SegmentRegisterCount))) return;
    for (int i = 0; i < SegmentRegisterCount; ++i) segmentBase[i] = (values[i] & 0xFFFF) << 4;
    segmentsStale = false;
  }

  bool fitsASegment(uint64_t at, int size) const {
    for (uint32_t base : segmentBase) {
      if (at >= base && at + static_cast<uint64_t>(size) <= base + uint64_t{SegmentEnd}) return true;
    }
    return false;
  }

  // Whether a real-mode 386 makes the access: it must lie within the 64 KiB
  // of the segment it is made through. The hooks do not see which that is,
  // so an access within any segment passes (nothing is refused that the
  // CPU would make); the registers are read again before one is refused.
  bool withinASegment(uint64_t at, int size) {
    if (!limitsKnown) return true;
    if (!segmentsStale && fitsASegment(at, size)) return true;
    readSegments();
    return stop.has_value() || fitsASegment(at, size);
  }

  // The segment register the access at `at` of the instruction at `current` is made through.
  SegmentRegister segmentOf(uint64_t at, bool write) {
    Instruction i = instructionAt(machine, current);
    uint32_t di = reg(UC_X86_REG_EDI);
    uint64_t destination = segmentBase[static_cast<int>(SegmentRegister::Es)] +
                           uint64_t{i.prefixes.address32 ? di : di & 0xFFFF};
    return segmentOfAccess(i, write, at, destination);
  }

  // The access at `at` runs past the end of its segment: exception 0Ch
  // through SS, 0Dh through any other, before the instruction takes effect.
  void segmentOverrun(uint64_t at, bool write) {
    bool stack = segmentOf(at, write) == SegmentRegister::Ss;
    vector = stack ? StackFault : SegmentOverrun;
    address = current;
    halt(Stop::CpuFault, "CPU exception " + hexByte(vector) + "h: the instruction at " + here() +
                             (write ? " writes past the end of " : " reads past the end of ") +
                             (stack ? "the stack segment" : "its segment"));
  }

  // Before a write that is not to take effect.
  void keepOverwritten(uint64_t at, int size) {
    for (int k = 0; k < size; ++k) {
      uint64_t a = at + k;
      if (a < sim::Machine::MemorySize) overwritten.push_back({static_cast<uint32_t>(a), memory[a]});
    }
  }
  void putBackOverwritten() {
    for (auto it = overwritten.rbegin(); it != overwritten.rend(); ++it) memory[it->address] = it->value;
    overwritten.clear();
  }

  // A read the session makes for the CPU, at SS:`offset` with SS at `base`,
  // as the read hook sees the CPU's own; nothing if it stops the run.
  std::optional<uint32_t> readStack(uint32_t base, uint16_t offset, uint32_t size) {
    if (!offsetsWrap && offset + size > SegmentEnd) {
      segmentOverrun(base + offset, false);
      return std::nullopt;
    }
    // Within the segment, and on an 8086 wrapped within it.
    auto at = [&](uint32_t k) { return base + static_cast<uint16_t>(offset + k); };
    guarded([&] {
      for (uint32_t k = 0; k < size; ++k) {
        if (inRange(at(k), TickCount, TickCount + 4)) machine.beforeRead(at(k));
      }
    });
    if (stop) return std::nullopt;
    uint32_t value = 0;
    for (uint32_t k = 0; k < size; ++k) value |= static_cast<uint32_t>(memory[at(k)]) << (8 * k);
    return value;
  }

  // Before the CPU writes `size` bytes of `value` at `at`: the watch for
  // untranslatable instructions sees them, and the machine those to low and
  // video memory, byte by byte from the lowest address, as the bus carries a
  // word on an 8086.
  void beforeCpuWrite(uint64_t at, int size, uint64_t value) {
    if (size == 0) return;
    if (untranslatable.beforeWrite(static_cast<uint32_t>(at), size, value)) setExits();
    guarded([&] {
      for (int i = 0; i < size; ++i) {
        uint64_t a = at + i;
        if (inRange(a, 0, LowMemoryEnd) || inRange(a, VideoMemoryStart, VideoMemoryEnd)) {
          machine.afterWrite(static_cast<uint32_t>(a), static_cast<uint8_t>(value >> (8 * i)));
        }
      }
    });
  }

  // --- An 8086's offsets, wrapped within their segment ---

  // On an 8086 or 80186: the end of the segment the access is made through,
  // if the access runs past it. Each byte unicorn reaches there stands for
  // the one 10000h below it, at the segment's start, which an 8086 reaches.
  std::optional<uint64_t> wrapEnd(uint64_t at, int size, bool write) {
    if (!offsetsWrap) return std::nullopt;
    if (segmentsStale) readSegments();
    // Nearly every access is far from the end of every segment; only one
    // near an end pays for finding the segment it is made through.
    auto nearItsEnd = [&](uint32_t base) { return runsPastEnd(base, at, size); };
    if (stop || std::none_of(std::begin(segmentBase), std::end(segmentBase), nearItsEnd)) return std::nullopt;
    uint32_t base = segmentBase[static_cast<int>(segmentOf(at, write))];
    if (!runsPastEnd(base, at, size)) return std::nullopt;
    return base + uint64_t{SegmentEnd};
  }

  // A byte past the end of a segment that the session changes for the
  // instruction: what it holds, to put back.
  void keepPastTheEnd(uint64_t at) { pastTheEnd.push_back({static_cast<uint32_t>(at), memory[at]}); }

  // Before the CPU reads past `end`: the bytes from the segment's start in their place.
  void readPastEnd(uint64_t at, int size, uint64_t end) {
    for (uint64_t a = std::max(at, end); a < at + static_cast<uint64_t>(size); ++a) {
      keepPastTheEnd(a);
      memory[a] = memory[a - SegmentEnd];
    }
    wrapPending = true;
  }

  // Before the CPU writes past `end`: those bytes go to the segment's start,
  // as the machine and the watch see them, and the bytes past the end are
  // put back.
  void writePastEnd(uint64_t at, int size, uint64_t value, uint64_t end) {
    uint64_t from = std::max(at, end);
    int before = static_cast<int>(from - at);
    beforeCpuWrite(at, before, value);
    beforeCpuWrite(from - SegmentEnd, size - before, value >> (8 * before));
    for (uint64_t a = from; a < at + static_cast<uint64_t>(size); ++a) {
      keepPastTheEnd(a);
      memory[a - SegmentEnd] = static_cast<uint8_t>(value >> (8 * (a - at)));
    }
    wrapPending = true;
  }

  // An 8086 fetches on past offset FFFFh from 0000h: the CPU stops, to go on
  // from there, or, before an instruction across the end, for the session
  // to put the bytes from CS:0000 in place past it.
  void wrapCode(uint32_t offset) {
    if (offset >= SegmentEnd) {
      current -= SegmentEnd;
    } else {
      codeAcross = CodeAcross::Placing;
    }
    wrapPending = true;
    pause();
  }

  // Before the instruction at `current`, across the end of CS, runs: the
  // bytes from CS:0000 on past the end, where unicorn fetches them, and
  // unicorn's translation of it from the bytes that were there dropped.
  void placeCode() {
    codeAcross = CodeAcross::Placed;
    for (uint32_t a = codeBase + SegmentEnd; a < current + LongestInstruction; ++a) {
      keepPastTheEnd(a);
      memory[a] = memory[a - SegmentEnd];
    }
    check("uc_ctl_remove_cache", uc_ctl_remove_cache(uc, current, current + LongestInstruction));
  }

  // Memory past the ends as the program left it (the last kept first, so a
  // byte kept twice, by the hooks for each half of a read across a page,
  // gets what it held before); unicorn drops what it may have translated
  // from the bytes there or from those written at the start, if the run goes on.
  void putBackPastTheEnd() {
    for (auto it = pastTheEnd.rbegin(); it != pastTheEnd.rend(); ++it) memory[it->address] = it->value;
    for (const Overwritten& o : pastTheEnd) {
      if (stop) break;
      uint32_t start = o.address - SegmentEnd;
      check("uc_ctl_remove_cache", uc_ctl_remove_cache(uc, o.address, o.address + 1));
      check("uc_ctl_remove_cache", uc_ctl_remove_cache(uc, start, start + 1));
    }
    pastTheEnd.clear();
  }
};

// --- Hooks ------------------------------------------------------------------

// Before the instruction at `address`, of `size` bytes, runs.
void onCode(uc_engine*, uint64_t address, uint32_t size, void* user) {
  auto& s = *static_cast<Session*>(user);
  s.processor.settle(s.machine);
  if (s.watchInterruptFlag) {
    s.watchInterruptFlag = false;
    s.guarded([&] { s.syncInterruptFlag(); });
  }
  s.current = static_cast<uint32_t>(address);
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
  uint32_t offset = s.current - s.codeBase;
  // Unicorn fetches on past offset FFFFh, from the linear addresses beyond;
  // a 386 raises exception 0Dh there, an 8086 goes on from offset 0000h.
  // (An instruction unicorn cannot decode, one of more than 15 bytes, comes
  // with no size: it raises 0Dh itself.)
  bool pastEnd = offset >= SegmentEnd || (size <= LongestInstruction && offset + size > SegmentEnd);
  if (s.codeAcross == Session::CodeAcross::Placed) {
    // It runs from the bytes of CS:0000 in place; they go back before the next.
    s.codeAcross = Session::CodeAcross::No;
    s.wrapPending = true;
  } else if (s.limitsKnown && pastEnd && s.offsetsWrap) {
    s.wrapCode(offset);
    return;
  } else if (s.limitsKnown && pastEnd) {
    s.address = s.current;
    s.vector = SegmentOverrun;
    uint16_t cs = static_cast<uint16_t>(s.codeBase >> 4);
    s.halt(Stop::CpuFault, offset >= SegmentEnd ? "CPU exception 0Dh: the code ran past the end of its segment, " +
                                                      SegmentOffset(cs, 0xFFFF)
                                                : "CPU exception 0Dh: the instruction at " +
                                                      SegmentOffset(cs, static_cast<uint16_t>(offset)) +
                                                      " runs past the end of its segment");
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
  Instruction i = instructionAt(s.machine, s.current);
  if (i.opcode == Cli) s.guarded([&] { s.machine.setInterruptFlag(false); });
  if (i.opcode == Sti) s.guarded([&] { s.machine.setInterruptFlag(true); });
  if (i.opcode == Popf || i.opcode == Iret) s.watchInterruptFlag = true;
  Effects effects = effectsOf(i);
  if (effects.codeSegment) s.codeSegmentMayChange = true;
  if (effects.segments) s.segmentsMayChange = true;
  if (effects.controlRegister0) s.limitsKnown = false;
  if ((i.opcode == FarReturn || i.opcode == FarReturnReleasing) && s.limitsKnown) {
    s.farReturnPending = true;
    s.pause();
  }
}

void serviceInterrupt(Session& s, uint8_t vector, uint16_t cs, uint16_t ip);

// An interrupt the CPU raised at the instruction the code hook saw last: a
// software INT, or an exception.
void interruptAtCurrent(Session& s, uint8_t vector) {
  uint16_t cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  s.vector = vector;
  s.address = s.current;
  uint16_t ip = offsetIn(cs, s.current);
  if (!isSoftwareInterrupt(instructionAt(s.machine, s.current), vector)) {
    s.halt(Stop::CpuFault, "CPU exception " + hexByte(vector) + "h at " + SegmentOffset(cs, ip));
    return;
  }
  s.guarded([&] { serviceInterrupt(s, vector, cs, ip); });
}

void onInterrupt(uc_engine*, uint32_t number, void* user) {
  interruptAtCurrent(*static_cast<Session*>(user), static_cast<uint8_t>(number));
}

// DOS ends the program whose PSP is at CS on INT 20h and on function 00h,
// with return code 0; a COM program's RET reaches the INT 20h at PSP:0000.
bool endsProgram(const Session& s, uint8_t vector, uint16_t cs, uint8_t function) {
  bool end = vector == ProgramEnd || (vector == DosService && function == EndProgramFunction);
  return end && cs == s.machine.programSegmentPrefix();
}

void serviceInterrupt(Session& s, uint8_t vector, uint16_t cs, uint16_t ip) {
  Registers r;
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
  if (s.stop) return;

  if (endsProgram(s, vector, cs, r.ah)) {
    s.endedByDos = true;
    s.halt(Stop::Ended, vector == ProgramEnd ? "ended through INT 20h" : "ended through INT 21h function 00h");
    return;
  }
  if (!s.machine.interrupt(vector, r)) {
    s.halt(Stop::UnexpectedInterrupt, "INT " + hexByte(vector) + "h with AX=" + hexByte(r.ah) + hexByte(r.al) +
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

// Every read (unicorn calls it again for each half of one that crosses a
// page; each half lies within the segment the whole does).
void onRead(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
  auto& s = *static_cast<Session*>(user);
  if (s.stop) return;
  // (No byte wrapped is one of the tick count's: the first bytes of a segment never are.)
  if (std::optional<uint64_t> end = s.wrapEnd(address, size, false)) {
    s.readPastEnd(address, size, *end);
  } else if (!s.withinASegment(address, size)) {
    s.segmentOverrun(address, false);
    return;
  }
  if (address + size <= TickCount || address >= TickCount + 4) return;
  s.guarded([&] {
    for (int i = 0; i < size; ++i) {
      uint64_t a = address + i;
      if (inRange(a, TickCount, TickCount + 4)) s.machine.beforeRead(static_cast<uint32_t>(a));
    }
  });
}

// Every write, before it is made: the machine sees those to low and video
// memory, and the watch for untranslatable instructions sees them all.
void onWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value, void* user) {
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

// --- Between runs of unicorn ------------------------------------------------

// Unicorn stopped at one of its exits. If the instruction there is still one
// it cannot take, that ends the run; if the program has since changed those
// bytes, the exit goes and the run goes on from there (returns true then).
bool atUntranslatable(Session& s) {
  uint16_t cs = static_cast<uint16_t>(s.reg(UC_X86_REG_CS));
  uint32_t pc = sim::Machine::linear(cs, static_cast<uint16_t>(s.reg(UC_X86_REG_EIP)));
  if (s.stop || !s.untranslatable.places().count(pc)) return false;  // a HLT
  s.current = s.address = pc;
  std::span<const uint8_t> code = s.memory.subspan(pc);
  if (const Untranslatable* u = UntranslatableAt(code.data(), code.size())) {
    s.vector = u->invalid ? InvalidOpcode : 0;
    std::string what = u->invalid ? "invalid instruction: " : "an instruction the emulated CPU cannot run: ";
    s.halt(Stop::CpuFault, what + u->name + " at " + SegmentOffset(cs, offsetIn(cs, pc)));
    return false;
  }
  // The code translated up to the exit goes, so that it is translated again.
  s.untranslatable.forget(pc);
  s.setExits();
  s.check("uc_ctl_remove_cache", uc_ctl_remove_cache(s.uc, 0, sim::Machine::MemorySize));
  return !s.stop;
}

// Unicorn returned an error of the program's. Unicorn 2.0.1 reads IP back as a linear address
// after some stops, so the place is the instruction the code hook saw last.
// Returns true if the run goes on, after an INT 06h that the machine serves.
bool afterError(Session& s, uc_err err) {
  s.address = s.current;
  Instruction i = instructionAt(s.machine, s.current);
  switch (err) {
    case UC_ERR_INSN_INVALID:
      // Unicorn stops on interrupt 6 as on an invalid opcode, that of INT 06h too.
      if (isSoftwareInterrupt(i, InvalidOpcode)) {
        interruptAtCurrent(s, InvalidOpcode);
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
  Instruction i = instructionAt(s.machine, s.current);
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
  uint16_t segment = static_cast<uint16_t>(*cs);
  uint32_t offset = i.prefixes.operand32 ? *ip : *ip & 0xFFFF;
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
      {UC_HOOK_CODE, reinterpret_cast<void*>(onCode)},
      {UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt)},
      {UC_HOOK_INSN, reinterpret_cast<void*>(onIn)},
      {UC_HOOK_MEM_READ, reinterpret_cast<void*>(onRead)},
      {UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(onWrite)},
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
  s.setExits();
  s.machine.setMemoryWatcher(&s);
  return !s.stop;
}

// Runs unicorn, and again after each stop the session goes on from (an exit
// that no longer stands, a far return, an INT 06h served), until the run is
// stopped.
void runToStop(Session& s) {
  while (!s.stop) {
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

  Session s(machine, options);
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
