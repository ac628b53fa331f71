// The MS-DOS (INT 21h) services the programs use.
#include "sim/dos_services.h"

#include <string>

#include "platform/pc.h"
#include "sim/machine.h"

namespace sim {

std::string CommandTailFromArguments(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) tail += " " + argument;
  if (tail.size() > pc::CommandTailMaximum) tail.resize(pc::CommandTailMaximum);
  return tail;
}

void Machine::setCommandTail(const std::string& tail) {
  size_t length = tail.size() < pc::CommandTailMaximum ? tail.size() : pc::CommandTailMaximum;
  uint32_t psp = linear(config_.programSegmentPrefix, 0);
  memory_[psp + pc::CommandTailLength] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) memory_[psp + pc::CommandTail + i] = static_cast<uint8_t>(tail[i]);
  memory_[psp + pc::CommandTail + length] = pc::CarriageReturn;
}

void Machine::writeStandardOutput(platform::Registers& r) {
  std::string bytes;
  uint32_t start = linear(r.ds, r.dx);
  for (uint16_t i = 0; i < r.cx; ++i) bytes.push_back(static_cast<char>(memory_[start + i]));
  Event event(Event::Kind::StandardOutput);
  event.bytes = bytes;
  record_.add(std::move(event));

  if (r.bx != pc::StandardOutputHandle || output_.closed()) {
    r.setFlag(platform::Registers::CarryFlag, true);
    r.ax = pc::InvalidHandle;
    return;
  }
  size_t written = output_.accept(bytes.data(), bytes.size());
  if (output_.target() == StandardOutput::Target::Console) {
    for (size_t i = 0; i < written; ++i) teletype(static_cast<uint8_t>(bytes[i]), displayedPage());
  }
  r.setFlag(platform::Registers::CarryFlag, false);
  r.ax = static_cast<uint16_t>(written);
}

void Machine::directConsoleInput(platform::Registers& r) {
  if (observer_) observer_->beforeKeyPoll(*this);
  std::optional<uint8_t> key = input_.poll();
  r.setFlag(platform::Registers::ZeroFlag, !key.has_value());
  r.al = key.value_or(0);
}

bool Machine::dosService(platform::Registers& r) {
  switch (r.ah) {
    case pc::DirectConsoleIo:
      if (r.dl != pc::DirectConsoleInput) return false;
      directConsoleInput(r);
      return true;
    case pc::WriteHandle:
      writeStandardOutput(r);
      return true;
    case pc::ResizeMemoryBlock: {
      resize_ = ResizeRequest{r.es, r.bx};
      uint16_t available = config_.memoryTopSegment - r.es;
      bool fits = r.es == config_.programSegmentPrefix && r.bx <= available;
      if (refuseResize_ || !fits) {
        r.setFlag(platform::Registers::CarryFlag, true);
        r.ax = pc::InsufficientMemory;
        r.bx = available;
      } else {
        r.setFlag(platform::Registers::CarryFlag, false);
      }
      return true;
    }
    case pc::EndProcess:
      exitCode_ = r.al;
      if (observer_) observer_->atEnd(*this);
      return true;
    default:
      return false;
  }
}

}  // namespace sim
