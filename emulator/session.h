// A run of a program on unicorn attached to a sim::Machine, as the hooks
// (hooks.cpp) and the runner (runner.cpp) share it: what the session keeps of
// the CPU's state, how it stops the CPU, and how it stands in for a real-mode
// 386 (or 8086) where unicorn does not.
//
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
// has no limit: the offset wraps to 0000h (session_wrap.cpp).
#pragma once

#include <unicorn/unicorn.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/instruction.h"
#include "emulator/processor.h"
#include "emulator/runner.h"
#include "emulator/untranslatable.h"
#include "sim/machine.h"

namespace emulator {

constexpr uint8_t InvalidOpcode = 0x06;
constexpr uint8_t StackFault = 0x0C;
constexpr uint8_t SegmentOverrun = 0x0D;
constexpr uint32_t SegmentEnd = 0x10000;
// The CPU never reaches it: past the end of the mapped memory.
constexpr uint64_t Unreachable = sim::Machine::MemorySize;

uint16_t OffsetIn(uint16_t segment, uint32_t address);
std::string HexByte(uint8_t value);

struct Session : sim::MemoryWatcher {
  Session(sim::Machine& m, const Options& options, RunHooks* hooks);
  ~Session() override;

  sim::Machine& machine;
  std::span<uint8_t> memory;  // the machine's, mapped for the CPU
  uc_engine* uc = nullptr;
  RunHooks* hooks = nullptr;
  uint64_t budget = 0;
  uint64_t instructions = 0;
  bool watchInterruptFlag = false;
  std::optional<Stop> stop;
  std::string detail;
  uint8_t vector = 0;
  uint32_t address = 0;
  uint32_t current = 0;   // linear address of the instruction the CPU is on
  uint32_t currentSize = 0;  // its bytes, as unicorn gives them
  Instruction instruction; // the one at `current`, as onCode found it
  // The block of code unicorn translated that the CPU is in: [blockStart, blockEnd).
  uint32_t blockStart = 0, blockEnd = 0;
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
  UntranslatableWatch untranslatable;
  // Unicorn has not been given the places the watch found last (see foundPlaces).
  bool exitsStale = false;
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
  // ranges of addresses [from, to).
  std::vector<sim::MemoryRange> serviceWrites;

  void serviceWrote(uint32_t at, uint8_t) override;
  void afterServiceWrites();

  // Stops the run (the first reason given is the one kept).
  void halt(Stop why, std::string what);
  // Stops the run at `current` as the CPU's exception `vector`.
  void fault(uint8_t vector, std::string what);
  // Stops the CPU before the instruction it is on, for the session to go on with.
  void pause();

  // A unicorn call's result, failed if the hooks say so.
  uc_err call(const char* name, uc_err err) const;
  // The library refused a call: the emulation itself failed, whatever the
  // program did (the first such call is the one reported).
  void failed(const char* name, uc_err err);
  // True if the call succeeded; otherwise the run stops as failed.
  bool check(const char* name, uc_err err);

  uint32_t reg(int id);
  void set(int id, uint32_t value);
  // A 16-bit result into the low half of a 32-bit register, the high half kept.
  void setLow(int id, uint16_t value) { set(id, (reg(id) & 0xFFFF0000u) | value); }
  void syncInterruptFlag();

  // The places unicorn must not translate, as its exits.
  void sendExits();
  // The CPU's write to `at` made new places: unicorn has them before it
  // translates any more code.
  void foundPlaces(uint64_t at, int size);

  // Calls into the machine, whose services may give up on a program (one
  // that waits for a key nobody types): no exception may unwind through the
  // CPU library.
  template <typename Call>
  void guarded(Call call) {
    try {
      call();
    } catch (...) {
      caught(std::current_exception());
    }
    if (!serviceWrites.empty()) afterServiceWrites();
  }
  void caught(std::exception_ptr thrown);

  // CS:IP of the instruction the CPU is on.
  std::string here();
  bool outOfTime() const;
  // Stops the run if the time limit has run out.
  void checkTime();

  void readSegments();
  bool fitsASegment(uint64_t at, int size) const;
  bool withinASegment(uint64_t at, int size);
  SegmentRegister segmentOf(uint64_t at, bool write);
  void segmentOverrun(uint64_t at, bool write);

  void keepOverwritten(uint64_t at, int size);
  void putBackOverwritten();
  std::optional<uint32_t> readStack(uint32_t base, uint16_t offset, uint32_t size);
  void beforeCpuWrite(uint64_t at, int size, uint64_t value);

  // An 8086's offsets, wrapped within their segment (session_wrap.cpp).
  std::optional<uint64_t> wrapEnd(uint64_t at, int size, bool write);
  void keepPastTheEnd(uint64_t at);
  void readPastEnd(uint64_t at, int size, uint64_t end);
  void writePastEnd(uint64_t at, int size, uint64_t value, uint64_t end);
  void wrapCode(uint32_t offset);
  void placeCode();
  void putBackPastTheEnd();

  // What the run has come to, as the caller is told.
  Outcome outcome(uint16_t cs) const;
};

// The hooks unicorn calls (hooks.cpp), added by the runner.
void OnBlock(uc_engine*, uint64_t address, uint32_t size, void* user);
void OnCode(uc_engine*, uint64_t address, uint32_t size, void* user);
void OnInterrupt(uc_engine*, uint32_t number, void* user);
uint32_t OnIn(uc_engine*, uint32_t port, int size, void* user);
void OnRead(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user);
void OnWrite(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t value, void* user);
// The interrupt the CPU raised at the instruction the code hook saw last.
void InterruptAtCurrent(Session& s, uint8_t vector);

}  // namespace emulator
