// Loading as MS-DOS does it: the PSP is already in the machine (with the
// command tail and, at offset 2, the segment just past the memory block).
#include "emulator/loader.h"

#include <cstring>
#include <span>

#include "platform/dos/mz.h"
#include "platform/pc.h"

namespace emulator {

namespace {

// A COM program's image starts just past the PSP, in its segment.
constexpr uint16_t ComLoadOffset = PspParagraphs * 16;

uint16_t wordAt(const std::vector<uint8_t>& file, size_t at) { return file[at] | (file[at + 1] << 8); }

// DOS's refusal, with its error code.
struct Refusal {
  uint16_t& dosError;
  base::Failure operator()(uint16_t error, std::string detail) const {
    dosError = error;
    return base::Failure{std::move(detail)};
  }
};

uint16_t paragraphsFor(uint32_t bytes) { return static_cast<uint16_t>((bytes + 15) / 16); }

base::Result<EntryState> loadExe(sim::Machine& machine, const std::vector<uint8_t>& file, uint16_t psp,
                                 uint16_t available, const Refusal& refuse) {
  if (file.size() < sizeof(mz::Header)) return refuse(InvalidFormat, "the MZ header is cut short");
  mz::Header h;
  std::memcpy(&h, file.data(), sizeof h);
  uint32_t headerBytes = h.headerParagraphs * mz::ParagraphSize;
  uint32_t imageBytes = mz::ImageBytes(h);
  if (headerBytes > file.size() || headerBytes + imageBytes > file.size() || imageBytes > 0xFFFF0) {
    return refuse(InvalidFormat, "the MZ header names more bytes than the file holds");
  }
  uint32_t needed = PspParagraphs + paragraphsFor(imageBytes) + h.minimumAllocation;
  if (needed > available) {
    return refuse(InsufficientMemory, "needs " + std::to_string(needed) + " paragraphs from the PSP, " +
                                          std::to_string(available) + " are free");
  }
  uint16_t load = psp + PspParagraphs;
  machine.physLoad(sim::Machine::linear(load, 0), std::span<const uint8_t>(file).subspan(headerBytes, imageBytes));
  for (uint16_t i = 0; i < h.relocations; ++i) {
    size_t entry = h.relocationTable + 4u * i;
    if (entry + 4 > file.size()) return refuse(InvalidFormat, "the relocation table is cut short");
    uint16_t segment = static_cast<uint16_t>(load + wordAt(file, entry + 2));
    uint16_t offset = wordAt(file, entry);
    // The word is at segment:offset, its high byte wrapping within the segment as DOS adds to it.
    machine.realWriteWord(segment, offset, static_cast<uint16_t>(machine.realReadWord(segment, offset) + load));
  }
  EntryState entry;
  entry.cs = static_cast<uint16_t>(load + h.codeSegment);
  entry.ip = h.instructionPointer;
  entry.ss = static_cast<uint16_t>(load + h.stackSegment);
  entry.sp = h.stackPointer;
  entry.ds = entry.es = psp;
  entry.loadSegment = load;
  entry.imageParagraphs = paragraphsFor(imageBytes);
  return entry;
}

base::Result<EntryState> loadCom(sim::Machine& machine, const std::vector<uint8_t>& file, uint16_t psp,
                                 uint16_t available, const Refusal& refuse) {
  if (file.size() > 0xFF00 - 2) return refuse(InvalidFormat, "a COM program must fit in one segment");
  uint32_t needed = paragraphsFor(ComLoadOffset + file.size() + 2);
  if (needed > available) return refuse(InsufficientMemory, "the COM program does not fit below the top of memory");
  machine.physLoad(sim::Machine::linear(psp, ComLoadOffset), file);
  EntryState entry;
  entry.cs = entry.ds = entry.es = entry.ss = psp;
  entry.ip = ComLoadOffset;
  // The whole segment if the block holds it, else the top of the block; a
  // zero word on the stack makes a near RET end the program through INT 20h.
  uint32_t top = available >= 0x1000 ? 0x10000 : available * 16u;
  entry.sp = static_cast<uint16_t>(top - 2);
  machine.realWriteWord(psp, entry.sp, 0);
  entry.loadSegment = psp;
  entry.imageParagraphs = paragraphsFor(file.size());
  return entry;
}

}  // namespace

base::Result<EntryState> Load(sim::Machine& machine, const std::vector<uint8_t>& file, uint16_t& dosError) {
  uint16_t psp = machine.programSegmentPrefix();
  uint16_t top = machine.realReadWord(psp, PspMemoryTop);
  uint16_t available = top > psp ? static_cast<uint16_t>(top - psp) : 0;
  bool exe = file.size() >= 2 && ((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'));
  Refusal refuse{dosError};
  return exe ? loadExe(machine, file, psp, available, refuse) : loadCom(machine, file, psp, available, refuse);
}

}  // namespace emulator
