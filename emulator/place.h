// A place in real-mode memory as a person reads it: segment and offset.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace emulator {

// "0800:0100": four hex digits each.
inline std::string SegmentOffset(uint16_t segment, uint16_t offset) {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(segment), static_cast<unsigned>(offset));
  return text;
}

}  // namespace emulator
