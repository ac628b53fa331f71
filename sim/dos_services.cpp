#include "sim/dos_services.h"

#include <string>

#include "platform/pc.h"
#include "sim/machine.h"

namespace sim {

std::string CommandTailFromArguments(const std::vector<std::string>& arguments) {
  std::string tail;
  for (const std::string& argument : arguments) tail += " " + argument;
  if (tail.size() > CommandTailMaximum) tail.resize(CommandTailMaximum);
  return tail;
}

void DosServices::setCommandTail(const std::string& tail) {
  uint8_t length = static_cast<uint8_t>(tail.size() < CommandTailMaximum ? tail.size() : CommandTailMaximum);
  uint16_t psp = machine_.programSegmentPrefix();
  machine_.realWriteByte(psp, PspCommandTailLength, length);
  for (uint8_t i = 0; i < length; ++i) machine_.realWriteByte(psp, PspCommandTail + i, static_cast<uint8_t>(tail[i]));
  machine_.realWriteByte(psp, PspCommandTail + length, CarriageReturn);
}

// BX handle, CX bytes at DS:DX; AX bytes written, or with carry set an error.
void DosServices::writeHandle(Registers& r) {
  // DOS takes the buffer offset by offset: past FFFFh the offset wraps within DS.
  std::string bytes(r.cx, '\0');
  for (uint16_t i = 0; i < r.cx; ++i)
    bytes[i] = static_cast<char>(machine_.realReadByte(r.ds, static_cast<uint16_t>(r.dx + i)));
  Record& record = machine_.record();
  if (record.enabled()) {
    Event event(Event::Kind::StandardOutput);
    event.bytes = bytes;
    record.add(std::move(event));
  }

  if (r.bx != StandardOutputHandle || output_.closed()) {
    r.setFlag(CarryFlag, true);
    r.ax = InvalidHandle;
    return;
  }
  size_t written = output_.accept(bytes.data(), bytes.size());
  if (output_.target() == StandardOutput::Target::Console) {
    VideoBios& video = machine_.videoBios();
    // Each line feed on the last row scrolls the whole page, which on a
    // large screen takes a while: a caller out of time stops the drawing.
    for (size_t i = 0; i < written && !machine_.timeUp(); ++i) {
      video.teletype(static_cast<uint8_t>(bytes[i]), video.displayedPage());
    }
  }
  r.setFlag(CarryFlag, false);
  r.ax = static_cast<uint16_t>(written);
}

// AL the key, zero flag clear; or the zero flag set when none is waiting.
void DosServices::directConsoleInput(Registers& r) {
  if (Observer* observer = machine_.observer()) observer->beforeKeyPoll(machine_);
  std::optional<uint8_t> key = input_.poll();
  r.setFlag(ZeroFlag, !key.has_value());
  r.al = key.value_or(0);
}

// ES block, BX paragraphs; with carry set, AX the error and BX the most there is.
void DosServices::resizeMemoryBlock(Registers& r) {
  resize_ = ResizeRequest{r.es, r.bx};
  const MachineConfig& config = machine_.config();
  uint16_t available = config.memoryTopSegment - r.es;
  bool fits = r.es == config.programSegmentPrefix && r.bx <= available;
  if (refuseResize_ || !fits) {
    r.setFlag(CarryFlag, true);
    r.ax = InsufficientMemory;
    r.bx = available;
  } else {
    r.setFlag(CarryFlag, false);
  }
}

// AL the return code.
void DosServices::endProcess(Registers& r) {
  exitCode_ = r.al;
  if (Observer* observer = machine_.observer()) observer->atEnd(machine_);
}

bool DosServices::service(Registers& r) {
  switch (r.ah) {
    case DirectConsoleIo:
      if (r.dl != DirectConsoleInput) return false;  // output of DL is not used
      directConsoleInput(r);
      return true;
    case WriteHandle:
      writeHandle(r);
      return true;
    case ResizeMemoryBlock:
      resizeMemoryBlock(r);
      return true;
    case EndProcess:
      endProcess(r);
      return true;
    default:
      return false;
  }
}

void DosServices::restart(const DosServices& image) {
  exitCode_ = image.exitCode_;
  resize_ = image.resize_;
  refuseResize_ = image.refuseResize_;
  output_ = image.output_;
  input_ = image.input_;
}

}  // namespace sim
