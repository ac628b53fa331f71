#include "sim/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <stdexcept>
#include <string>

namespace sim {

namespace {

size_t pageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

size_t mappingSize() { return Memory::Size + 2 * pageSize(); }

}  // namespace

// Page-aligned (a CPU emulator maps it directly); the host provides its pages
// only when they are first touched.
Memory::Memory() {
  void* mapping = mmap(nullptr, mappingSize(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  mapping_ = static_cast<uint8_t*>(mapping);
  bytes_ = mapping_ + pageSize();
  if (mprotect(bytes_, Size, PROT_READ | PROT_WRITE) != 0) {
    munmap(mapping_, mappingSize());
    throw std::bad_alloc();
  }
}

Memory::~Memory() { munmap(mapping_, mappingSize()); }

namespace {

void checkRange(uint32_t from, size_t length) {
  if (from > Memory::Size || length > Memory::Size - from) {
    throw std::out_of_range("memory from " + std::to_string(from) + " for " + std::to_string(length) +
                            " bytes is outside the machine");
  }
}

}  // namespace

std::span<uint8_t> Memory::range(uint32_t from, size_t length) {
  checkRange(from, length);
  return {bytes_ + from, length};
}

std::span<const uint8_t> Memory::range(uint32_t from, size_t length) const {
  checkRange(from, length);
  return {bytes_ + from, length};
}

}  // namespace sim
