#include "sim/machine.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#include "sim/machines.h"

namespace sim {

namespace {

constexpr uint32_t bda(uint16_t offset) { return pc::Linear(pc::BiosDataSegment, offset); }

constexpr uint32_t TickCount = bda(pc::TimerTicks);

// Zeroed, page-aligned memory (a CPU emulator maps it directly), whose pages
// the host only provides when they are first touched.
uint8_t* allocateMemory() {
  void* memory = mmap(nullptr, Machine::MemorySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint8_t*>(memory);
}

}  // namespace

Machine::Machine() : Machine(machines::VgaAnalogColour()) {}

Machine::Machine(const MachineConfig& config) : config_(config), memory_(allocateMemory()) {
  seedBiosDataArea();
  video_.setMode(config_.video.mode);
  seedProgramSegmentPrefix();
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

void Machine::restartFrom(const Machine& image) {
  const MemoryRange all{0, MemorySize};
  restartFrom(image, std::span<const MemoryRange>(&all, 1));
}

void Machine::restartFrom(const Machine& image, std::span<const MemoryRange> changed) {
  config_ = image.config_;
  for (const MemoryRange& range : changed) {
    std::memcpy(memory_ + range.from, image.memory_ + range.from, range.to - range.from);
  }
  interruptsEnabled_ = image.interruptsEnabled_;
  record_ = image.record_;
  timer_.restart(image.timer_);
  dos_.restart(image.dos_);
}

// --- What the power-on self test and DOS leave behind ----------------------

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

// INT 20h at its start, the top of memory at 02h and an empty command tail.
void Machine::seedProgramSegmentPrefix() {
  uint32_t psp = linear(config_.programSegmentPrefix, 0);
  memory_[psp + pc::PspEndCall] = 0xCD;
  memory_[psp + pc::PspEndCall + 1] = 0x20;
  pokeWord(psp + pc::PspMemoryTop, config_.memoryTopSegment);
  dos_.setCommandTail("");
}

// --- Memory as the program sees it ------------------------------------------

bool Machine::isVideoAddress(uint32_t address) const {
  return address >= pc::VideoMemoryStart && address < pc::VideoMemoryEnd;
}

void Machine::beforeRead(uint32_t address) {
  if (address >= TickCount && address < TickCount + 4) {
    if (observer_) observer_->beforeTickRead(*this);
    timer_.spend(TickReadCost);
  }
}

void Machine::afterWrite(uint32_t address, uint8_t value) {
  if (!record_.enabled()) return;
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
  if (enabled) timer_.deliverPending();
  if (!record_.enabled()) return;
  Event event(Event::Kind::InterruptFlag);
  event.interruptsEnabled = enabled;
  record_.add(std::move(event));
}

// --- Ports ------------------------------------------------------------------

uint8_t Machine::inPort(uint16_t port) {
  timer_.spend(PortReadCost);
  uint8_t value = statusPorts_.read(port).value_or(0xFF);  // no device answers: FFh
  if (record_.enabled()) {
    Event event(Event::Kind::PortRead);
    event.port = port;
    event.value = value;
    record_.add(std::move(event));
  }
  return value;
}

// --- Interrupts -------------------------------------------------------------

bool Machine::interrupt(uint8_t vector, platform::Registers& registers) {
  timer_.spend(InterruptCost);
  platform::Registers in = registers;
  bool answered = false;
  switch (vector) {
    case pc::VideoService: answered = video_.service(registers); break;
    case pc::DosService: answered = dos_.service(registers); break;
  }
  if (!answered) registers = in;
  if (record_.enabled()) {
    Event event(answered ? Event::Kind::Interrupt : Event::Kind::Unexpected);
    event.vector = vector;
    event.in = in;
    event.out = registers;
    if (answered) event.tick = ticks();
    record_.add(std::move(event));
  }
  return answered;
}

}  // namespace sim
