// The header of an MS-DOS executable ("MZ"), as the build writes it
// (make_exe), the emulator's loader reads it and the tests check it. All
// fields are little-endian words, so on a little-endian host the struct is the
// file's first 28 bytes as they stand.
#pragma once

#include <bit>
#include <cstdint>

namespace mz {

constexpr uint16_t Signature = 0x5A4D;  // "MZ"
constexpr uint32_t PageSize = 512;
constexpr uint32_t ParagraphSize = 16;

struct Header {
  uint16_t signature;
  uint16_t lastPageBytes;     // bytes in the last 512-byte page, 0 = a full page
  uint16_t pages;             // 512-byte pages in the file, header included
  uint16_t relocations;
  uint16_t headerParagraphs;
  uint16_t minimumAllocation; // paragraphs needed beyond the image
  uint16_t maximumAllocation; // paragraphs wanted beyond the image
  uint16_t stackSegment;      // relative to the load segment
  uint16_t stackPointer;
  uint16_t checksum;
  uint16_t instructionPointer;
  uint16_t codeSegment;       // relative to the load segment
  uint16_t relocationTable;   // file offset of the relocation entries
  uint16_t overlay;
};
static_assert(sizeof(Header) == 28);
static_assert(std::endian::native == std::endian::little, "the header is copied to and from the file as it stands");

// Bytes of the load image: the file less its header.
inline uint32_t ImageBytes(const Header& h) {
  uint32_t fileBytes = h.pages * PageSize;
  if (h.lastPageBytes != 0) fileBytes -= PageSize - h.lastPageBytes;
  return fileBytes - h.headerParagraphs * ParagraphSize;
}

}  // namespace mz
