// The memory of a simulated PC, and the one place its bytes are reached.
//
// The machines model a PC with the A20 line enabled: a real-mode address
// reaches the first MiB and the 64 KiB less 16 bytes above it that
// FFFF:0010 to FFFF:FFFF reach (the high memory area), 110000h bytes in all;
// FFFF:FFFF is 10FFEFh. Every address is formed here as the hardware forms
// it: segment * 16 + offset, with the offset already wrapped within its
// segment by whoever computed it in 16 bits; and a linear address past the
// top of the address space wraps to its bottom. So however an address was
// made, nothing outside the machine's memory is ever reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sim {

class Memory {
 public:
  // 1 MiB and the high memory area: the A20 line is enabled (see above).
  static constexpr uint32_t Size = 0x110000;

  // The linear address of segment:offset as the processor forms it.
  static constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
    return Wrap((static_cast<uint32_t>(segment) << 4) + offset);
  }
  // A linear address wrapped at the top of the address space. Every
  // segment:offset is already inside it (FFFF:FFFF is 10FFEFh), so only an
  // address computed past the top pays for the division.
  static constexpr uint32_t Wrap(uint32_t linear) { return linear < Size ? linear : linear % Size; }

  // Zeroed; a page no one may touch on either side, so that a stray access
  // past the ends faults at once instead of reaching the host's memory.
  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  uint8_t byte(uint32_t linear) const { return bytes_[Wrap(linear)]; }
  void setByte(uint32_t linear, uint8_t value) { bytes_[Wrap(linear)] = value; }

  // The `length` bytes from `from`, all inside memory: anything else is the
  // caller's fault and throws std::out_of_range.
  std::span<uint8_t> range(uint32_t from, size_t length);
  std::span<const uint8_t> range(uint32_t from, size_t length) const;
  std::span<uint8_t> all() { return {bytes_, Size}; }
  std::span<const uint8_t> all() const { return {bytes_, Size}; }

 private:
  uint8_t* mapping_;  // the guard pages and memory between them
  uint8_t* bytes_;
};

}  // namespace sim
