// A simulated IBM PC compatible: memory with the BIOS data area and a record
// of what happened, wired to its parts, each in its own file: the memory, the
// timer, the display adapter's status ports, the video BIOS and the DOS services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/pc.h"
#include "platform/platform.h"
#include "sim/configuration.h"
#include "sim/dos_services.h"
#include "sim/memory.h"
#include "sim/record.h"
#include "sim/standard_streams.h"
#include "sim/status_ports.h"
#include "sim/timer.h"
#include "sim/video_bios.h"

namespace sim {

class Machine;

// Linear addresses [from, to).
struct MemoryRange {
  uint32_t from;
  uint32_t to;
};

// Told of the moments a front end (a real terminal) shows the machine to a person.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void beforeBell(Machine&) {}
  virtual void beforeTickRead(Machine&) {}
  virtual void beforeKeyPoll(Machine&) {}
  // After INT 10h AH=06h blanked its window whole (AL = 0, or at least as many
  // lines as the window has), as a program clears the screen; not after a
  // scroll that keeps some of the window's lines.
  virtual void afterScreenCleared(Machine&) {}
  virtual void atEnd(Machine&) {}
};

// Told of every byte the machine's own services (the BIOS, DOS) write into memory.
// That is every write but the program's own (which a CPU emulator sees itself)
// and a restart from an image (after which it starts afresh): the services'
// writes, and those of loading and seeding through physWrite* and physLoad.
class MemoryWatcher {
 public:
  virtual ~MemoryWatcher() = default;
  virtual void serviceWrote(uint32_t address, uint8_t value) = 0;
};

class Machine {
 public:
  // Every real-mode address: 1 MiB and the high memory area (see memory.h).
  static constexpr uint32_t MemorySize = Memory::Size;

  // Simulated time is counted in clocks of the timer chip. Time passes only
  // when the program does something the machine sees, so every run is
  // repeatable; these are the clocks each such thing costs.
  static constexpr uint64_t ClocksPerTick = ::ClocksPerTick;
  static constexpr uint64_t TickReadCost = 64;
  static constexpr uint64_t PortReadCost = 1;
  static constexpr uint64_t InterruptCost = 128;

  explicit Machine(const MachineConfig& config);
  Machine();  // a VGA with analog colour display in 80 x 25 colour text mode 3
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  static constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return Memory::Linear(segment, offset); }

  // Starts this machine again as `image` (another machine) stands, in the
  // memory it already has mapped: the configuration, every part's state, the
  // interrupt flag, the record and all of memory. The observer stays.
  void restartFrom(const Machine& image);
  // The same, copying only the `changed` ranges of memory: for a caller that
  // knows the rest is as in the image.
  void restartFrom(const Machine& image, std::span<const MemoryRange> changed);

  const MachineConfig& config() const { return config_; }

  // Memory is reached three ways, and the name says which and how the address
  // is given: real* at segment:offset as the BIOS and DOS reach it, phys* at a
  // linear address, program* as the program's own accesses; then Byte, Word,
  // Dword or a run of them.
  //
  // Memory as the machine's own services reach it, without the side effects
  // of the program's accesses: at segment:offset, each further byte of a word
  // at the next offset within the same segment (FFFFh wraps to 0), as the
  // 16-bit code of a BIOS or DOS forms it. Every address formed from what a
  // program controls comes this way. Each byte written is told to the watcher.
  uint8_t realReadByte(uint16_t segment, uint16_t offset) const { return memory_.byte(linear(segment, offset)); }
  uint16_t realReadWord(uint16_t segment, uint16_t offset) const;
  // The bytes from segment:offset on, the offset wrapping within the segment
  // as the processor's does, into `out`.
  void realReadBytes(uint16_t segment, uint16_t offset, std::span<uint8_t> out) const;
  uint32_t realReadDword(uint16_t segment, uint16_t offset) const;
  void realWriteByte(uint16_t segment, uint16_t offset, uint8_t value) { serviceWrite(linear(segment, offset), value); }
  void realWriteWord(uint16_t segment, uint16_t offset, uint16_t value);
  // `value` into `count` words from segment:offset on, as realWriteWord would.
  void realFillWords(uint16_t segment, uint16_t offset, size_t count, uint16_t value);
  // `count` words from segment:from on to segment:to on, word after word from
  // the first, as realReadWord and realWriteWord would copy them one at a time.
  void realCopyWords(uint16_t segment, uint16_t from, uint16_t to, size_t count);
  void realWriteDword(uint16_t segment, uint16_t offset, uint32_t value);

  // Memory at linear addresses, for loading, inspecting and seeding (a
  // loader, a test), never for an address a program controls: one outside
  // memory is the caller's fault and throws std::out_of_range. Writes are
  // told to the watcher.
  uint8_t physReadByte(uint32_t address) const { return memory_.range(address, 1)[0]; }
  uint16_t physReadWord(uint32_t address) const;
  uint32_t physReadDword(uint32_t address) const;
  void physWriteByte(uint32_t address, uint8_t value);
  void physWriteWord(uint32_t address, uint16_t value);
  void physWriteDword(uint32_t address, uint32_t value);
  void physLoad(uint32_t address, std::span<const uint8_t> bytes);
  std::span<const uint8_t> memory() const { return memory_.all(); }
  std::span<const uint8_t> memory(uint32_t from, size_t length) const { return memory_.range(from, length); }
  // All of memory, for a CPU emulator that maps it and makes the program's
  // own accesses there itself (telling the machine through beforeProgramRead and afterProgramWrite).
  std::span<uint8_t> mappedMemory() { return memory_.all(); }

  // Told of the bytes written by all but the program; nullptr for none.
  void setMemoryWatcher(MemoryWatcher* watcher) { watcher_ = watcher; }

  // The program's own accesses, seen by the machine as the hardware sees them.
  uint8_t programReadByte(uint16_t segment, uint16_t offset);
  void programWriteByte(uint16_t segment, uint16_t offset, uint8_t value);
  void programWriteWord(uint16_t segment, uint16_t offset, uint16_t value);
  // `value` into `count` words from segment:offset on, each as programWriteWord
  // would write it: the same bytes, events and bookkeeping, in the same order.
  void programFillWords(uint16_t segment, uint16_t offset, size_t count, uint16_t value);
  // For a CPU emulator that reaches memory directly: call before a read of the
  // tick count, and after a write to low memory (below 500h) or video memory.
  void beforeProgramRead(uint32_t address);
  void afterProgramWrite(uint32_t address, uint8_t value);
  // The addresses whose reads and writes the machine must see.
  static constexpr MemoryRange TickCount{LinearAddress(BiosDataSegment, TimerTicks),
                                         LinearAddress(BiosDataSegment, TimerTicks) + 4};
  static constexpr MemoryRange LowMemory{0, LowMemoryEnd};
  static constexpr MemoryRange VideoMemory{VideoMemoryStart, VideoMemoryEnd};
  static constexpr bool within(const MemoryRange& range, uint64_t address) {
    return address >= range.from && address < range.to;
  }
  static constexpr bool readWatched(uint64_t address) { return within(TickCount, address); }
  static constexpr bool writeWatched(uint64_t address) {
    return within(LowMemory, address) || within(VideoMemory, address);
  }
  uint8_t inPort(uint16_t port);
  void setInterruptFlag(bool enabled);
  bool interruptsEnabled() const { return interruptsEnabled_; }
  // INT vector with `registers`, answered in place. False, with the registers
  // as they were, when the machine has no such service.
  bool interrupt(uint8_t vector, Registers& registers);

  // The parts.
  Timer& timer() { return timer_; }
  VideoBios& videoBios() { return video_; }
  const VideoBios& videoBios() const { return video_; }
  DosServices& dos() { return dos_; }
  const DosServices& dos() const { return dos_; }

  // The program's end, through DOS function 4Ch.
  bool ended() const { return dos_.ended(); }
  std::optional<uint8_t> exitCode() const { return dos_.exitCode(); }

  // Time.
  uint32_t ticks() const { return timer_.ticks(); }
  uint64_t clock() const { return timer_.clock(); }
  // Ticks lost while interrupts were masked (the interrupt controller holds one).
  uint64_t lostTicks() const { return timer_.lostTicks(); }
  void elapse(uint64_t clocks) { timer_.elapse(clocks); }
  // A front end on the real clock turns simulated time off and sets the count itself.
  void useSimulatedTime(bool on) { timer_.useSimulatedTime(on); }
  void setTicks(uint32_t ticks) { timer_.setTicks(ticks); }

  // The display.
  const VideoConfig& video() const { return config_.video; }
  uint16_t videoSegment() const { return video_.segment(); }  // of the current mode
  uint8_t videoMode() const { return video_.mode(); }
  uint8_t columns() const { return video_.columns(); }
  uint16_t rows() const { return video_.rows(); }
  uint8_t displayedPage() const { return video_.displayedPage(); }
  void setVideoMode(uint8_t mode) { video_.setMode(mode); }  // as INT 10h AH=00h would, clearing the screen
  void setTextRows(uint8_t rows) { video_.setTextRows(rows); }  // an EGA or VGA font change: 43 or 50 lines
  void setDisplayedPage(uint8_t page) { video_.setDisplayedPage(page); }
  uint32_t pageAddress(uint8_t page) const { return video_.pageAddress(page); }  // linear
  uint8_t cursorRow(uint8_t page) const { return video_.cursorRow(page); }
  uint8_t cursorColumn(uint8_t page) const { return video_.cursorColumn(page); }

  // The program segment prefix and its command tail.
  uint16_t programSegmentPrefix() const { return config_.programSegmentPrefix; }
  uint16_t programDataSegment() const { return config_.programSegmentPrefix + PspParagraphs; }
  void setCommandTail(const std::string& tail) { dos_.setCommandTail(tail); }
  // DOS loads another program after one ended, as its command interpreter
  // does: the last one's end and memory request forgotten, a fresh program
  // segment prefix with an empty command tail. Memory, the screen and the
  // clock stay as the last program left them.
  void loadNextProgram();
  std::optional<ResizeRequest> resizeRequest() const { return dos_.resizeRequest(); }
  void refuseResize() { dos_.refuseResize(); }

  StandardOutput& standardOutput() { return dos_.standardOutput(); }
  const StandardOutput& standardOutput() const { return dos_.standardOutput(); }
  StandardInput& standardInput() { return dos_.standardInput(); }
  Record& record() { return record_; }
  const Record& record() const { return record_; }
  size_t unexpectedCalls() const { return record_.count(Event::Kind::Unexpected); }

  // Asked by a service that can run long (a write of many line feeds, each
  // scrolling the screen), between its steps: whether its caller's time is
  // up, in which case it stops there. Nothing: never.
  void setTimeUp(std::function<bool()> timeUp) { timeUp_ = std::move(timeUp); }
  bool timeUp() const { return timeUp_ && timeUp_(); }

  void setObserver(Observer* observer) { observer_ = observer; }
  Observer* observer() const { return observer_; }

 private:
  void seedBiosDataArea();
  void seedProgramSegmentPrefix();
  // `value` into the `count` words from segment:offset on, straight into
  // memory; whether any of their bytes lies in low memory or video memory.
  bool fillWords(uint16_t segment, uint16_t offset, size_t count, uint16_t value);
  // Where every write but the program's own goes.
  void serviceWrite(uint32_t address, uint8_t value) {
    address = Memory::Wrap(address);
    memory_.all()[address] = value;
    if (watcher_) watcher_->serviceWrote(address, value);
  }

  MachineConfig config_;
  Memory memory_;
  MemoryWatcher* watcher_ = nullptr;
  bool interruptsEnabled_ = true;
  Record record_;
  Observer* observer_ = nullptr;
  std::function<bool()> timeUp_;
  Timer timer_{*this};
  StatusPorts statusPorts_{*this};
  VideoBios video_{*this};
  DosServices dos_{*this};
};

}  // namespace sim
