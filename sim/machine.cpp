#include "sim/machine.h"

#include <sys/mman.h>

#include <new>

#include "platform/pc.h"
#include "sim/machines.h"

namespace sim {

namespace {

constexpr uint32_t bda(uint16_t offset) { return Machine::linear(pc::BiosDataSegment, offset); }

// Zeroed, page-aligned memory (a CPU emulator maps it directly), whose pages
// the host only provides when they are first touched.
uint8_t* allocateMemory() {
  void* memory = mmap(nullptr, Machine::MemorySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint8_t*>(memory);
}

}  // namespace

Machine::Machine() : Machine(machines::VgaAnalogColour()) {}

Machine::Machine(const MachineConfig& config)
    : config_(config), memory_(allocateMemory()) {
  seedBiosDataArea();
  setVideoMode(config_.video.mode);
  // The program segment prefix: INT 20h at its start, the top of memory at 02h
  // and an empty command tail.
  uint32_t psp = linear(config_.programSegmentPrefix, 0);
  memory_[psp + pc::PspEndCall] = 0xCD;
  memory_[psp + pc::PspEndCall + 1] = 0x20;
  pokeWord(psp + pc::PspMemoryTop, config_.memoryTopSegment);
  setCommandTail("");
}

Machine::~Machine() { munmap(memory_, MemorySize); }

uint16_t Machine::peekWord(uint32_t address) const {
  return memory_[address] | (memory_[address + 1] << 8);
}

uint32_t Machine::peekDword(uint32_t address) const {
  return peekWord(address) | (static_cast<uint32_t>(peekWord(address + 2)) << 16);
}

void Machine::pokeWord(uint32_t address, uint16_t value) {
  memory_[address] = value & 0xFF;
  memory_[address + 1] = value >> 8;
}

void Machine::pokeDword(uint32_t address, uint32_t value) {
  pokeWord(address, value & 0xFFFF);
  pokeWord(address + 2, value >> 16);
}

void Machine::seedBiosDataArea() {
  for (int port = 0; port < 4; ++port) {
    pokeWord(bda(pc::SerialPortTable + 2 * port), config_.serialPorts[port]);
  }
  int serialCount = 0;
  for (uint16_t port : config_.serialPorts) serialCount += port != 0;
  bool monochrome = config_.video.crtControllerPort == pc::MonochromeCrtController;
  // One floppy drive, one printer, the serial ports and the initial video mode.
  uint16_t equipment = 0x4001 | (serialCount << 9) | (monochrome ? 0x30 : 0x20);
  pokeWord(bda(pc::EquipmentWord), equipment);
  pokeWord(bda(pc::MemorySizeKilobytes), 640);
  pokeWord(bda(pc::CrtControllerPort), config_.video.crtControllerPort);
  pokeDword(bda(pc::TimerTicks), config_.startTicks);
  if (config_.video.hasEgaInformation) {
    memory_[bda(pc::EgaMiscellaneous)] = 0x60;
    memory_[bda(pc::EgaSwitches)] = config_.video.egaSwitches;
  }
}

// --- Memory as the program sees it ------------------------------------------

bool Machine::isVideoAddress(uint32_t address) const {
  return address >= pc::VideoMemoryStart && address < pc::VideoMemoryEnd;
}

void Machine::beforeRead(uint32_t address) {
  uint32_t ticks = bda(pc::TimerTicks);
  if (address >= ticks && address < ticks + 4) {
    if (observer_) observer_->beforeTickRead(*this);
    if (simulatedTime_) elapse(TickReadCost);
  }
}

void Machine::afterWrite(uint32_t address, uint8_t value) {
  if (address < pc::LowMemoryEnd) {
    Event event(Event::Kind::LowMemoryWrite);
    event.address = address;
    event.value = value;
    record_.add(std::move(event));
  }
  if (isVideoAddress(address)) {
    Event event(Event::Kind::VideoWrite);
    event.address = address;
    event.value = value;
    event.interruptsEnabled = interruptsEnabled_;
    record_.add(std::move(event));
  }
}

uint8_t Machine::read(uint16_t segment, uint16_t offset) {
  uint32_t address = linear(segment, offset);
  beforeRead(address);
  return memory_[address];
}

void Machine::write(uint16_t segment, uint16_t offset, uint8_t value) {
  uint32_t address = linear(segment, offset);
  memory_[address] = value;
  afterWrite(address, value);
}

void Machine::writeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  // A word write on the 8086's bus: low byte at the even address first.
  write(segment, offset, value & 0xFF);
  write(segment, static_cast<uint16_t>(offset + 1), value >> 8);
}

void Machine::setInterruptFlag(bool enabled) {
  interruptsEnabled_ = enabled;
  Event event(Event::Kind::InterruptFlag);
  event.interruptsEnabled = enabled;
  record_.add(std::move(event));
}

// --- Ports ------------------------------------------------------------------

uint8_t Machine::colourStatus() const {
  switch (config_.video.retraceSignal) {
    case StatusSignal::StuckLow: return 0xF0;
    case StatusSignal::StuckHigh: return 0xF9;
    case StatusSignal::Running: break;
  }
  // 262 lines of 76 timer clocks each (15,700 a second); 200 of them are drawn,
  // each for its first 50 clocks. Bit 0: not drawing; bit 3: vertical retrace.
  uint64_t line = (clock_ / 76) % 262;
  uint64_t inLine = clock_ % 76;
  bool drawing = line < 200 && inLine < 50;
  bool verticalRetrace = line >= 224 && line < 227;
  return 0xF0 | (drawing ? 0 : 0x01) | (verticalRetrace ? 0x08 : 0);
}

uint8_t Machine::monochromeStatus() const {
  if (!config_.video.herculesVerticalSync) return 0xF0;  // bit 7 never changes on an MDA
  // About 50 frames a second; bit 7 is low during the vertical sync pulse.
  constexpr uint64_t Frame = 23864;
  bool sync = clock_ % Frame < 1200;
  return sync ? 0x70 : 0xF0;
}

uint8_t Machine::inPort(uint16_t port) {
  if (simulatedTime_) elapse(PortReadCost);
  uint8_t value = 0xFF;  // no device answers
  if (port == pc::ColourStatusPort && config_.video.colourStatusPort) value = colourStatus();
  if (port == pc::MonochromeStatusPort && config_.video.monochromeStatusPort) value = monochromeStatus();
  Event event(Event::Kind::PortRead);
  event.port = port;
  event.value = value;
  record_.add(std::move(event));
  return value;
}

// --- Time -------------------------------------------------------------------

uint32_t Machine::ticks() const { return peekDword(bda(pc::TimerTicks)); }

void Machine::setTicks(uint32_t ticks) { pokeDword(bda(pc::TimerTicks), ticks); }

void Machine::elapse(uint64_t clocks) {
  uint64_t before = clock_ / ClocksPerTick;
  clock_ += clocks;
  uint64_t after = clock_ / ClocksPerTick;
  for (uint64_t tick = before; tick < after; ++tick) {
    // What the BIOS timer interrupt does on each tick.
    uint32_t count = ticks() + 1;
    if (count >= pc::TicksPerDay) {
      count = 0;
      memory_[bda(pc::TimerOverflow)] = 1;
    }
    setTicks(count);
  }
}

// --- Interrupts -------------------------------------------------------------

void Machine::unexpected(uint8_t vector, const platform::Registers& in) {
  Event event(Event::Kind::Unexpected);
  event.vector = vector;
  event.in = in;
  event.out = in;
  record_.add(std::move(event));
}

void Machine::interrupt(uint8_t vector, platform::Registers& registers) {
  if (simulatedTime_) elapse(InterruptCost);
  platform::Registers in = registers;
  bool answered = false;
  if (vector == pc::VideoService) answered = videoService(registers);
  if (vector == pc::DosService) answered = dosService(registers);
  if (!answered) {
    registers = in;
    unexpected(vector, in);
    return;
  }
  Event event(Event::Kind::Interrupt);
  event.vector = vector;
  event.in = in;
  event.out = registers;
  event.tick = ticks();
  record_.add(std::move(event));
}

}  // namespace sim
