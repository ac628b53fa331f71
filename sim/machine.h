// A simulated IBM PC compatible: memory with the BIOS data area, a display
// adapter with its video BIOS, the CRT status ports, the timer tick count,
// standard input and output through DOS, and a record of what happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/configuration.h"
#include "sim/devices.h"
#include "sim/record.h"
#include "platform/pc.h"
#include "platform/platform.h"

namespace sim {

class Machine;

// Told of the moments a front end (a real terminal) shows the machine to a person.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void beforeBell(Machine&) {}
  virtual void beforeTickRead(Machine&) {}
  virtual void beforeKeyPoll(Machine&) {}
  virtual void afterScreenCleared(Machine&) {}
  virtual void atEnd(Machine&) {}
};

struct ResizeRequest {
  uint16_t segment;
  uint16_t paragraphs;
};

class Machine {
 public:
  // Every real-mode address: 1 MiB and the 64 KiB above it that FFFF:xxxx reaches.
  static constexpr uint32_t MemorySize = 0x110000;

  // Simulated time is counted in clocks of the timer chip. Time passes only when the program does
  // something the machine sees, so every run is repeatable.
  static constexpr uint64_t ClocksPerTick = pc::ClocksPerTick;
  static constexpr uint64_t TickReadCost = 64;
  static constexpr uint64_t PortReadCost = 1;
  static constexpr uint64_t InterruptCost = 128;

  explicit Machine(const MachineConfig& config);
  Machine();  // a VGA with analog colour display in 80 x 25 colour text mode 3
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  static constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return pc::Linear(segment, offset); }

  // Raw memory, without any of the machine's side effects: for loading,
  // inspecting and seeding.
  uint8_t* memory() { return memory_; }
  const uint8_t* memory() const { return memory_; }
  uint8_t peek(uint32_t address) const { return memory_[address]; }
  uint16_t peekWord(uint32_t address) const;
  uint32_t peekDword(uint32_t address) const;
  void poke(uint32_t address, uint8_t value) { memory_[address] = value; }
  void pokeWord(uint32_t address, uint16_t value);
  void pokeDword(uint32_t address, uint32_t value);

  // The program's own accesses, seen by the machine as the hardware sees them.
  uint8_t read(uint16_t segment, uint16_t offset);
  void write(uint16_t segment, uint16_t offset, uint8_t value);
  void writeWord(uint16_t segment, uint16_t offset, uint16_t value);
  // For a CPU emulator that reaches memory directly: call before a read of the
  // tick count, and after a write to low memory (below 500h) or video memory.
  void beforeRead(uint32_t address);
  void afterWrite(uint32_t address, uint8_t value);
  uint8_t inPort(uint16_t port);
  void setInterruptFlag(bool enabled);
  bool interruptsEnabled() const { return interruptsEnabled_; }
  // INT vector with `registers`, answered in place.
  void interrupt(uint8_t vector, platform::Registers& registers);

  // The program's end, through DOS function 4Ch.
  bool ended() const { return exitCode_.has_value(); }
  std::optional<uint8_t> exitCode() const { return exitCode_; }

  // Time.
  uint32_t ticks() const;
  uint64_t clock() const { return clock_; }
  void elapse(uint64_t clocks);
  // A front end on the real clock turns simulated time off and sets the count itself.
  void useSimulatedTime(bool on) { simulatedTime_ = on; }
  void setTicks(uint32_t ticks);

  // The display.
  const VideoConfig& video() const { return config_.video; }
  uint16_t videoSegment() const;  // of the current mode
  uint8_t videoMode() const;
  uint8_t columns() const;
  uint8_t rows() const;
  uint8_t displayedPage() const;
  void setVideoMode(uint8_t mode);  // as INT 10h AH=00h would, clearing the screen
  void setTextRows(uint8_t rows);   // an EGA or VGA font change: 43 or 50 lines
  void setDisplayedPage(uint8_t page);
  uint32_t pageAddress(uint8_t page) const;  // linear
  uint8_t cursorRow(uint8_t page) const;
  uint8_t cursorColumn(uint8_t page) const;

  // The program segment prefix and its command tail.
  uint16_t programSegmentPrefix() const { return config_.programSegmentPrefix; }
  uint16_t programDataSegment() const { return config_.programSegmentPrefix + pc::PspParagraphs; }
  // Stores `tail` as DOS does: its length, its bytes (at most 126) and a carriage return.
  void setCommandTail(const std::string& tail);
  std::optional<ResizeRequest> resizeRequest() const { return resize_; }
  void refuseResize() { refuseResize_ = true; }

  StandardOutput& standardOutput() { return output_; }
  StandardInput& standardInput() { return input_; }
  Record& record() { return record_; }
  const Record& record() const { return record_; }
  size_t unexpectedCalls() const { return record_.count(Event::Kind::Unexpected); }

  void setObserver(Observer* observer) { observer_ = observer; }

 private:
  void seedBiosDataArea();
  void fillPages(uint16_t cell);
  bool videoService(platform::Registers& r);
  bool dosService(platform::Registers& r);
  void unexpected(uint8_t vector, const platform::Registers& in);
  void scrollUp(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t page);
  void teletype(uint8_t character, uint8_t page);
  void setCursor(uint8_t page, uint8_t row, uint8_t column);
  void writeStandardOutput(platform::Registers& r);
  void directConsoleInput(platform::Registers& r);
  uint8_t colourStatus() const;
  uint8_t monochromeStatus() const;
  bool isVideoAddress(uint32_t address) const;

  MachineConfig config_;
  uint8_t* memory_;
  uint64_t clock_ = 0;
  bool simulatedTime_ = true;
  bool interruptsEnabled_ = true;
  std::optional<uint8_t> exitCode_;
  std::optional<ResizeRequest> resize_;
  bool refuseResize_ = false;
  StandardOutput output_;
  StandardInput input_;
  Record record_;
  Observer* observer_ = nullptr;
};

}  // namespace sim
