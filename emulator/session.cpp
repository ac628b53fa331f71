#include "emulator/session.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "emulator/place.h"
#include "platform/pc.h"

namespace emulator {

namespace {

constexpr int SegmentRegisterIds[SegmentRegisterCount] = {UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS,
                                                          UC_X86_REG_DS, UC_X86_REG_FS, UC_X86_REG_GS};

}  // namespace

uint16_t OffsetIn(uint16_t segment, uint32_t address) { return static_cast<uint16_t>(address - segment * 16u); }

std::string HexByte(uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
  return text;
}

Session::Session(sim::Machine& m, const Options& options, RunHooks* runHooks)
    : machine(m),
      memory(m.mappedMemory()),
      hooks(runHooks),
      budget(options.instructionBudget),
      progress(options.progress),
      timeLimit(options.timeLimit),
      deadline(options.timeStarted.value_or(std::chrono::steady_clock::now()) + options.timeLimit),
      untranslatable(memory.data(), static_cast<uint32_t>(memory.size())),
      processor(options.processor),
      offsetsWrap(OffsetsWrap(options.processor)) {}

Session::~Session() {
  machine.setMemoryWatcher(nullptr);
  machine.setTimeUp({});
}

// Told of each byte as it is written; looked at once the call is over.
// Writes near one another (a line of text, and the cursor in the data area
// beside the screen) are kept as a few ranges, each a little wider than its
// bytes, which costs nothing but a little more translating again.
void Session::serviceWrote(uint32_t at, uint8_t) {
  if (at >= memory.size()) return;
  constexpr uint32_t Near = 16;
  constexpr size_t Recent = 4;
  for (size_t i = serviceWrites.size(); i > 0 && i + Recent > serviceWrites.size(); --i) {
    sim::MemoryRange& w = serviceWrites[i - 1];
    if (at + Near >= w.from && at <= w.to + Near) {
      w.from = std::min(w.from, at);
      w.to = std::max(w.to, at + 1);
      return;
    }
  }
  serviceWrites.push_back({at, at + 1});
}

// After a call into the machine: what its services wrote is code to the CPU
// as the program's own writes are. The exits take what it made, and unicorn,
// which sees only the CPU's writes, drops what it translated of the bytes
// before it runs them again.
void Session::afterServiceWrites() {
  bool found = false;
  for (const sim::MemoryRange& w : serviceWrites) found |= untranslatable.written(w.from, w.to);
  if (found) sendExits();
  for (const sim::MemoryRange& w : serviceWrites) {
    if (!check("uc_ctl_remove_cache", uc_ctl_remove_cache(uc, w.from, w.to))) break;
  }
  serviceWrites.clear();
}

void Session::halt(Stop why, std::string what) {
  if (!stop) {
    stop = why;
    detail = std::move(what);
  }
  if (!uc) return;
  uc_err err = call("uc_emu_stop", uc_emu_stop(uc));
  // The run would go on: what it reports is not to be trusted.
  if (err != UC_ERR_OK) failed("uc_emu_stop", err);
}

void Session::fault(uint8_t raised, std::string what) {
  vector = raised;
  address = current;
  halt(Stop::CpuFault, std::move(what));
}

void Session::pause() { check("uc_emu_stop", uc_emu_stop(uc)); }

uc_err Session::call(const char* name, uc_err err) const {
  return err == UC_ERR_OK && hooks && hooks->failsCall(name) ? UC_ERR_NOMEM : err;
}

void Session::failed(const char* name, uc_err err) {
  if (stop == Stop::InternalError) return;
  stop = Stop::InternalError;
  detail = std::string(name) + ": " + uc_strerror(err);
}

bool Session::check(const char* name, uc_err err) {
  err = call(name, err);
  if (err == UC_ERR_OK) return true;
  failed(name, err);
  halt(Stop::InternalError, {});
  return false;
}

uint32_t Session::reg(int id) {
  uint32_t value = 0;
  return check("uc_reg_read", uc_reg_read(uc, id, &value)) ? value : 0;
}

void Session::set(int id, uint32_t value) { check("uc_reg_write", uc_reg_write(uc, id, &value)); }

void Session::syncInterruptFlag() {
  bool enabled = (reg(UC_X86_REG_EFLAGS) & InterruptFlag) != 0;
  if (enabled != machine.interruptsEnabled()) machine.setInterruptFlag(enabled);
}

// Unicorn 2.0.1 takes only the whole list of exits, at a cost that grows
// with it; the clock is read each time, as that can be a while.
void Session::sendExits() {
  exitsStale = false;
  std::vector<uint64_t> exits(untranslatable.places().begin(), untranslatable.places().end());
  exits.push_back(Unreachable);
  check("uc_ctl_set_exits", uc_ctl_set_exits(uc, exits.data(), exits.size()));
  checkTime();
}

// Unicorn translates code only between blocks, so within a block the list
// waits for the next instruction's code hook, once for all the writes of
// an instruction (PUSHA writes eight words). It goes at once where unicorn
// may translate before that hook: after the last instruction of the block
// (a jump, a call, the end of a page), and after a write into the pages of
// the block itself, which unicorn translates again from the instruction on.
void Session::foundPlaces(uint64_t at, int size) {
  constexpr uint32_t PageMask = 0xFFF;
  uint32_t firstPage = blockStart & ~PageMask;
  uint32_t pagesEnd = (blockEnd + PageMask) & ~PageMask;
  bool intoTheBlock = at < pagesEnd && at + static_cast<uint64_t>(size) > firstPage;
  bool lastOfTheBlock = uint64_t{current} + currentSize >= blockEnd;
  if (intoTheBlock || lastOfTheBlock || !limitsKnown) {
    sendExits();
  } else {
    exitsStale = true;
  }
}

// Only the program waiting for a key is the program's end; anything else
// thrown (no memory left, a fault of our own) is our failure, not the program's.
void Session::caught(std::exception_ptr thrown) {
  std::string what;
  try {
    std::rethrow_exception(thrown);
  } catch (const sim::UnansweredKeyWait& wait) {
    halt(Stop::StoppedWithoutEnd, wait.what());
    return;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "an exception of no known type";
  }
  if (stop != Stop::InternalError) {
    stop = Stop::InternalError;
    detail = "the emulation failed in dosrun's own code: " + what;
  }
  halt(Stop::InternalError, {});
}

std::string Session::here() {
  uint16_t cs = static_cast<uint16_t>(reg(UC_X86_REG_CS));
  return SegmentOffset(cs, OffsetIn(cs, current));
}

bool Session::outOfTime() const {
  return timeLimit.count() > 0 && std::chrono::steady_clock::now() >= deadline;
}

void Session::checkTime() {
  if (stop || !outOfTime()) return;
  address = current;
  halt(Stop::TimeLimit, "the time limit of " + std::to_string(timeLimit.count()) + " ms ran out at " +
                            std::to_string(instructions) + " instructions, at " + here());
}

void Session::readSegments() {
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

bool Session::fitsASegment(uint64_t at, int size) const {
  for (uint32_t base : segmentBase) {
    if (at >= base && at + static_cast<uint64_t>(size) <= base + uint64_t{SegmentEnd}) return true;
  }
  return false;
}

// Whether a real-mode 386 makes the access: it must lie within the 64 KiB
// of the segment it is made through. The hooks do not see which that is,
// so an access within any segment passes (nothing is refused that the CPU
// would make); the registers are read again before one is refused.
bool Session::withinASegment(uint64_t at, int size) {
  if (!limitsKnown) return true;
  if (!segmentsStale && fitsASegment(at, size)) return true;
  readSegments();
  return stop.has_value() || fitsASegment(at, size);
}

// The segment register the access at `at` of the instruction at `current` is made through.
SegmentRegister Session::segmentOf(uint64_t at, bool write) {
  uint32_t di = reg(UC_X86_REG_EDI);
  uint64_t destination = segmentBase[static_cast<int>(SegmentRegister::Es)] +
                         uint64_t{instruction.prefixes.address32 ? di : di & 0xFFFF};
  return SegmentOfAccess(instruction, write, at, destination);
}

// The access at `at` runs past the end of its segment: exception 0Ch
// through SS, 0Dh through any other, before the instruction takes effect.
void Session::segmentOverrun(uint64_t at, bool write) {
  bool stack = segmentOf(at, write) == SegmentRegister::Ss;
  fault(stack ? StackFault : SegmentOverrun,
        "CPU exception " + HexByte(stack ? StackFault : SegmentOverrun) + "h: the instruction at " + here() +
            (write ? " writes past the end of " : " reads past the end of ") +
            (stack ? "the stack segment" : "its segment"));
}

// Before a write that is not to take effect.
void Session::keepOverwritten(uint64_t at, int size) {
  for (int k = 0; k < size; ++k) {
    uint64_t a = at + k;
    if (a < sim::Machine::MemorySize) overwritten.push_back({static_cast<uint32_t>(a), memory[a]});
  }
}

void Session::putBackOverwritten() {
  for (auto it = overwritten.rbegin(); it != overwritten.rend(); ++it) memory[it->address] = it->value;
  overwritten.clear();
}

// A read the session makes for the CPU, at SS:`offset` with SS at `base`,
// as the read hook sees the CPU's own; nothing if it stops the run.
std::optional<uint32_t> Session::readStack(uint32_t base, uint16_t offset, uint32_t size) {
  if (!offsetsWrap && offset + size > SegmentEnd) {
    segmentOverrun(base + offset, false);
    return std::nullopt;
  }
  // Within the segment, and on an 8086 wrapped within it.
  auto at = [&](uint32_t k) { return base + static_cast<uint16_t>(offset + k); };
  guarded([&] {
    for (uint32_t k = 0; k < size; ++k) {
      if (sim::Machine::readWatched(at(k))) machine.beforeProgramRead(at(k));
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
void Session::beforeCpuWrite(uint64_t at, int size, uint64_t value) {
  if (size == 0) return;
  if (untranslatable.beforeWrite(static_cast<uint32_t>(at), size, value)) foundPlaces(at, size);
  guarded([&] {
    for (int i = 0; i < size; ++i) {
      uint64_t a = at + i;
      if (!sim::Machine::writeWatched(a)) continue;
      machine.afterProgramWrite(static_cast<uint32_t>(a), static_cast<uint8_t>(value >> (8 * i)));
    }
  });
}

Outcome Session::outcome(uint16_t cs) const {
  Outcome o;
  o.stop = stop.value_or(Stop::StoppedWithoutEnd);
  o.detail = detail;
  o.instructions = instructions;
  o.vector = vector;
  o.address = address;
  o.cs = cs;
  o.ip = OffsetIn(cs, address);
  o.exitCode = endedByDos ? std::optional<uint8_t>(0) : machine.exitCode();
  return o;
}

}  // namespace emulator
