// An 8086's or 80186's offsets, wrapped within their segment: unicorn goes
// on past the end of a segment to the linear addresses beyond, so for the
// one instruction that reaches there the session puts the bytes from the
// segment's start in their place, and memory back before the next.
#include <algorithm>

#include "emulator/session.h"

namespace emulator {

namespace {

// Unicorn reads the second word of a far pointer (LES, LDS, far CALL and JMP
// through memory, BOUND) 2 bytes on from the linear address of the first,
// not at the offset 2 on: with the first at offset FFFFh it begins a byte
// past the end of the segment. An 8086's access begins no further past it.
constexpr uint32_t FarthestPastTheEnd = 1;

// Whether an 8086's access of `size` bytes at `at` through the segment at
// `base` runs past the segment's end, as unicorn makes it.
bool runsPastEnd(uint32_t base, uint64_t at, int size) {
  uint64_t end = base + uint64_t{SegmentEnd};
  return at >= base && at <= end + FarthestPastTheEnd && at + static_cast<uint64_t>(size) > end;
}

}  // namespace


// On an 8086 or 80186: the end of the segment the access is made through,
// if the access runs past it. Each byte unicorn reaches there stands for
// the one 10000h below it, at the segment's start, which an 8086 reaches.
std::optional<uint64_t> Session::wrapEnd(uint64_t at, int size, bool write) {
  if (!offsetsWrap) return std::nullopt;
  if (segmentsStale) readSegments();
  // Nearly every access is far from the end of every segment; only one
  // near an end pays for finding the segment it is made through.
  auto nearItsEnd = [&](uint32_t base) { return runsPastEnd(base, at, size); };
  if (stop || std::none_of(std::begin(segmentBase), std::end(segmentBase), nearItsEnd)) return std::nullopt;
  uint32_t base = segmentBase[static_cast<int>(segmentOf(at, write))];
  if (!runsPastEnd(base, at, size)) return std::nullopt;
  return base + uint64_t{SegmentEnd};
}

// A byte past the end of a segment that the session changes for the
// instruction: what it holds, to put back.
void Session::keepPastTheEnd(uint64_t at) { pastTheEnd.push_back({static_cast<uint32_t>(at), memory[at]}); }

// Before the CPU reads past `end`: the bytes from the segment's start in their place.
void Session::readPastEnd(uint64_t at, int size, uint64_t end) {
  for (uint64_t a = std::max(at, end); a < at + static_cast<uint64_t>(size); ++a) {
    keepPastTheEnd(a);
    memory[a] = memory[a - SegmentEnd];
  }
  wrapPending = true;
}

// Before the CPU writes past `end`: those bytes go to the segment's start,
// as the machine and the watch see them, and the bytes past the end are
// put back.
void Session::writePastEnd(uint64_t at, int size, uint64_t value, uint64_t end) {
  uint64_t from = std::max(at, end);
  int before = static_cast<int>(from - at);
  beforeCpuWrite(at, before, value);
  beforeCpuWrite(from - SegmentEnd, size - before, value >> (8 * before));
  for (uint64_t a = from; a < at + static_cast<uint64_t>(size); ++a) {
    keepPastTheEnd(a);
    memory[a - SegmentEnd] = static_cast<uint8_t>(value >> (8 * (a - at)));
  }
  wrapPending = true;
}

// An 8086 fetches on past offset FFFFh from 0000h: the CPU stops, to go on
// from there, or, before an instruction across the end, for the session
// to put the bytes from CS:0000 in place past it.
void Session::wrapCode(uint32_t offset) {
  if (offset >= SegmentEnd) {
    current -= SegmentEnd;
  } else {
    codeAcross = CodeAcross::Placing;
  }
  wrapPending = true;
  pause();
}

// Before the instruction at `current`, across the end of CS, runs: the
// bytes from CS:0000 on past the end, where unicorn fetches them, and
// unicorn's translation of it from the bytes that were there dropped.
void Session::placeCode() {
  codeAcross = CodeAcross::Placed;
  for (uint32_t a = codeBase + SegmentEnd; a < current + LongestInstruction; ++a) {
    keepPastTheEnd(a);
    memory[a] = memory[a - SegmentEnd];
  }
  check("uc_ctl_remove_cache", uc_ctl_remove_cache(uc, current, current + LongestInstruction));
}

// Memory past the ends as the program left it (the last kept first, so a
// byte kept twice, by the hooks for each half of a read across a page,
// gets what it held before); unicorn drops what it may have translated
// from the bytes there or from those written at the start, if the run goes on.
void Session::putBackPastTheEnd() {
  for (auto it = pastTheEnd.rbegin(); it != pastTheEnd.rend(); ++it) memory[it->address] = it->value;
  for (const Overwritten& o : pastTheEnd) {
    if (stop) break;
    uint32_t start = o.address - SegmentEnd;
    check("uc_ctl_remove_cache", uc_ctl_remove_cache(uc, o.address, o.address + 1));
    check("uc_ctl_remove_cache", uc_ctl_remove_cache(uc, start, start + 1));
  }
  pastTheEnd.clear();
}

}  // namespace emulator
