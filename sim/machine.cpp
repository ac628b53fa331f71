#include "sim/machine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sim/machines.h"

namespace sim {

namespace {

constexpr uint16_t Bda = BiosDataSegment;

}  // namespace

Machine::Machine() : Machine(machines::VgaAnalogColour()) {}

// The parts hold a reference to this machine and are all built before the body runs, so they can
// be called here. The configuration is copied first because the seeding reads it. No watcher or
// observer can be set yet, so none hears of these writes.
Machine::Machine(const MachineConfig& config) : config_(config) {
  seedBiosDataArea();
  video_.setMode(config_.video.mode);
  seedProgramSegmentPrefix();
}

Machine::~Machine() = default;

// --- Memory as the services reach it -----------------------------------------

void Machine::realReadBytes(uint16_t segment, uint16_t offset, std::span<uint8_t> out) const {
  std::span<const uint8_t> all = memory_.all();
  size_t done = 0;
  while (done < out.size()) {
    // Up to the end of the segment the bytes lie side by side in memory.
    size_t piece = std::min<size_t>(out.size() - done, 0x10000u - offset);
    std::memcpy(out.data() + done, all.data() + linear(segment, offset), piece);
    done += piece;
    offset = static_cast<uint16_t>(offset + piece);
  }
}

uint16_t Machine::realReadWord(uint16_t segment, uint16_t offset) const {
  return realReadByte(segment, offset) | (realReadByte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

uint32_t Machine::realReadDword(uint16_t segment, uint16_t offset) const {
  return realReadWord(segment, offset) |
         (static_cast<uint32_t>(realReadWord(segment, static_cast<uint16_t>(offset + 2))) << 16);
}

void Machine::realWriteWord(uint16_t segment, uint16_t offset, uint16_t value) {
  realWriteByte(segment, offset, value & 0xFF);
  realWriteByte(segment, static_cast<uint16_t>(offset + 1), value >> 8);
}

void Machine::realFillWords(uint16_t segment, uint16_t offset, size_t count, uint16_t value) {
  if (watcher_) {
    for (size_t i = 0; i < count; ++i) realWriteWord(segment, static_cast<uint16_t>(offset + 2 * i), value);
    return;
  }
  fillWords(segment, offset, count, value);  // nobody to tell
}

void Machine::realCopyWords(uint16_t segment, uint16_t from, uint16_t to, size_t count) {
  size_t bytes = 2 * count;
  uint32_t source = linear(segment, from), target = linear(segment, to);
  // Nobody to tell, neither run wrapping in its segment, and no word written
  // before it is read (a target that starts inside the source): one move
  // gives the same bytes.
  if (!watcher_ && bytes <= 0x10000u - from && bytes <= 0x10000u - to &&
      !(source < target && target < source + bytes)) {
    std::span<uint8_t> all = memory_.all();
    std::memmove(all.data() + target, all.data() + source, bytes);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    uint16_t step = static_cast<uint16_t>(2 * i);
    realWriteWord(segment, static_cast<uint16_t>(to + step), realReadWord(segment, static_cast<uint16_t>(from + step)));
  }
}

bool Machine::fillWords(uint16_t segment, uint16_t offset, size_t count, uint16_t value) {
  // Up to the end of the segment at a time, where the bytes lie side by side;
  // no piece passes the top of memory, as FFFF:FFFF is inside it.
  std::span<uint8_t> all = memory_.all();
  uint8_t low = value & 0xFF, high = value >> 8;
  size_t bytes = 2 * count;
  bool lowOrVideo = false;
  for (size_t done = 0; done < bytes;) {
    size_t piece = std::min<size_t>(bytes - done, 0x10000u - offset);
    uint32_t address = linear(segment, offset);
    uint8_t* at = all.data() + address;
    // Each word low byte first, from the first byte of the run on: a block
    // of the piece's first two bytes over and over, copied whole (a few
    // stores) and then in part.
    uint8_t block[32];
    for (size_t i = 0; i < sizeof block; i += 2) {
      block[i] = done % 2 == 0 ? low : high;
      block[i + 1] = done % 2 == 0 ? high : low;
    }
    size_t filled = 0;
    for (; piece - filled >= sizeof block; filled += sizeof block) std::memcpy(at + filled, block, sizeof block);
    std::memcpy(at + filled, block, piece - filled);
    lowOrVideo = lowOrVideo || address < LowMemory.to ||
                 (address < VideoMemory.to && address + piece > VideoMemory.from);
    done += piece;
    offset = static_cast<uint16_t>(offset + piece);
  }
  return lowOrVideo;
}

void Machine::realWriteDword(uint16_t segment, uint16_t offset, uint32_t value) {
  realWriteWord(segment, offset, value & 0xFFFF);
  realWriteWord(segment, static_cast<uint16_t>(offset + 2), value >> 16);
}

// --- Memory at linear addresses ------------------------------------------------

uint16_t Machine::physReadWord(uint32_t address) const {
  std::span<const uint8_t> bytes = memory_.range(address, 2);
  return bytes[0] | (bytes[1] << 8);
}

uint32_t Machine::physReadDword(uint32_t address) const {
  std::span<const uint8_t> bytes = memory_.range(address, 4);
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void Machine::physWriteByte(uint32_t address, uint8_t value) { physLoad(address, std::span<const uint8_t>(&value, 1)); }

void Machine::physWriteWord(uint32_t address, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  physLoad(address, bytes);
}

void Machine::physWriteDword(uint32_t address, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  physLoad(address, bytes);
}

void Machine::physLoad(uint32_t address, std::span<const uint8_t> bytes) {
  memory_.range(address, bytes.size());  // throws unless all of it is inside
  for (size_t i = 0; i < bytes.size(); ++i) serviceWrite(address + static_cast<uint32_t>(i), bytes[i]);
}

// --- Starting again ------------------------------------------------------------

void Machine::restartFrom(const Machine& image) {
  const MemoryRange all{0, MemorySize};
  restartFrom(image, std::span<const MemoryRange>(&all, 1));
}

void Machine::restartFrom(const Machine& image, std::span<const MemoryRange> changed) {
  config_ = image.config_;
  for (const MemoryRange& range : changed) {
    // Without this check the unsigned subtraction below would wrap to a huge length: from 10 to 8
    // would give FFFFFFFEh. Equal ends are allowed and copy nothing.
    if (range.to < range.from) throw std::out_of_range("a memory range that ends before it starts");
    std::span<const uint8_t> from = image.memory_.range(range.from, range.to - range.from);
    // Copies directly rather than through serviceWrite, so the watcher is not told; whoever
    // mirrors memory has to start afresh after a restart.
    std::memcpy(memory_.range(range.from, from.size()).data(), from.data(), from.size());
  }
  interruptsEnabled_ = image.interruptsEnabled_;
  record_ = image.record_;
  timer_.restart(image.timer_);
  dos_.restart(image.dos_);
}

// --- What the power-on self test and DOS leave behind ----------------------

void Machine::seedBiosDataArea() {
  for (int port = 0; port < 4; ++port) {
    realWriteWord(Bda, static_cast<uint16_t>(SerialPortTable + 2 * port), config_.serialPorts[port]);
  }
  int serialCount = 0;
  for (uint16_t port : config_.serialPorts) serialCount += port != 0;
  bool monochrome = config_.video.crtControllerPort == MonochromeCrtController;
  // One floppy drive, one printer, the serial ports and the initial video mode.
  uint16_t equipment = 0x4001 | (serialCount << 9) | (monochrome ? 0x30 : 0x20);
  realWriteWord(Bda, EquipmentWord, equipment);
  realWriteWord(Bda, MemorySizeKilobytes, 640);
  realWriteWord(Bda, CrtControllerPort, config_.video.crtControllerPort);
  realWriteDword(Bda, TimerTicks, config_.startTicks);
  if (config_.video.hasEgaInformation) {
    realWriteByte(Bda, EgaMiscellaneous, 0x60);
    realWriteByte(Bda, EgaSwitches, config_.video.egaSwitches);
  }
}

// INT 20h at its start, the top of memory at 02h and an empty command tail.
void Machine::loadNextProgram() {
  dos_.forgetProgram();
  seedProgramSegmentPrefix();
}

void Machine::seedProgramSegmentPrefix() {
  uint16_t psp = config_.programSegmentPrefix;
  realWriteByte(psp, PspEndCall, 0xCD);
  realWriteByte(psp, PspEndCall + 1, 0x20);
  realWriteWord(psp, PspMemoryTop, config_.memoryTopSegment);
  dos_.setCommandTail("");
}

// --- Memory as the program sees it ------------------------------------------

void Machine::beforeProgramRead(uint32_t address) {
  if (readWatched(address)) {
    standardInput().programActed();
    if (observer_) observer_->beforeTickRead(*this);
    timer_.spend(TickReadCost);
  }
}

void Machine::afterProgramWrite(uint32_t address, uint8_t value) {
  if (writeWatched(address)) standardInput().programActed();
  if (!record_.enabled()) return;
  if (within(LowMemory, address)) {
    Event event(Event::Kind::LowMemoryWrite);
    event.address = address;
    event.value = value;
    record_.add(std::move(event));
  }
  if (within(VideoMemory, address)) {
    Event event(Event::Kind::VideoWrite);
    event.address = address;
    event.value = value;
    event.interruptsEnabled = interruptsEnabled_;
    record_.add(std::move(event));
  }
}

uint8_t Machine::programReadByte(uint16_t segment, uint16_t offset) {
  uint32_t address = linear(segment, offset);
  beforeProgramRead(address);
  return memory_.byte(address);
}

// The program's own write: the watcher is not told (a CPU emulator sees it itself).
void Machine::programWriteByte(uint16_t segment, uint16_t offset, uint8_t value) {
  uint32_t address = linear(segment, offset);
  memory_.setByte(address, value);
  afterProgramWrite(address, value);
}

void Machine::programWriteWord(uint16_t segment, uint16_t offset, uint16_t value) {
  // A word write on the 8086's bus: low byte at the even address first.
  programWriteByte(segment, offset, value & 0xFF);
  programWriteByte(segment, static_cast<uint16_t>(offset + 1), value >> 8);
}

void Machine::programFillWords(uint16_t segment, uint16_t offset, size_t count, uint16_t value) {
  if (record_.enabled()) {
    for (size_t i = 0; i < count; ++i) programWriteWord(segment, static_cast<uint16_t>(offset + 2 * i), value);
    return;
  }
  // No events to build: the bytes, and the one thing a write of low or video
  // memory does besides, however many of its bytes went there.
  if (fillWords(segment, offset, count, value)) standardInput().programActed();
}

void Machine::setInterruptFlag(bool enabled) {
  interruptsEnabled_ = enabled;
  // The flag is already set at this point, so the timer finds interrupts enabled while it delivers
  // what was held back.
  if (enabled) timer_.deliverPending();
  if (!record_.enabled()) return;
  Event event(Event::Kind::InterruptFlag);
  event.interruptsEnabled = enabled;
  record_.add(std::move(event));
}

// --- Ports ------------------------------------------------------------------

uint8_t Machine::inPort(uint16_t port) {
  standardInput().programActed();
  // Time is spent before the port is read, so the value belongs to the later clock and a loop
  // waiting on a status bit moves time forward by its own reads.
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

bool Machine::interrupt(uint8_t vector, Registers& registers) {
  bool keyPoll = vector == DosService && registers.ah == DirectConsoleIo &&
                 registers.dl == DirectConsoleInput;
  if (!keyPoll) standardInput().programActed();
  timer_.spend(InterruptCost);
  Registers in = registers;
  bool answered = false;
  switch (vector) {
    case VideoService: answered = video_.service(registers); break;
    case DosService: answered = dos_.service(registers); break;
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
