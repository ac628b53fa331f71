// Build tool run on the host: turns a tiny-model DOS program linked by ld86
// (an a.out file with its 32-byte header, code and data impure, from offset 0)
// into an MZ executable. The image is the code and the initialised data; the
// uninitialised data, the string space and the stack follow it in memory, and
// the header asks DOS for them as its minimum allocation. No relocations:
// the program addresses everything relative to its one segment.
//
// usage: make_exe INPUT.out OUTPUT.EXE
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/mz.h"

namespace {

// The memory the program uses beyond its uninitialised data: the string space
// (not cleared by the start-up) and the stack at the top.
constexpr uint32_t StringSpaceBytes = 32768;
constexpr uint32_t StackBytes = 1024;

// The a.out header ld86 writes, short form.
constexpr uint32_t AoutHeaderBytes = 32;
constexpr uint8_t AoutMagic0 = 0x01;
constexpr uint8_t AoutMagic1 = 0x03;
constexpr uint8_t AoutSeparate = 0x20;  // separate code and data: not the tiny model
constexpr uint8_t AoutI8086 = 0x04;

uint32_t Long(const std::vector<char>& file, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(file[at + i]);
  return value;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "make_exe: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: make_exe INPUT.out OUTPUT.EXE");
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < AoutHeaderBytes || static_cast<uint8_t>(file[0]) != AoutMagic0 ||
      static_cast<uint8_t>(file[1]) != AoutMagic1) {
    return fail("not an a.out file of ld86");
  }
  if (static_cast<uint8_t>(file[3]) != AoutI8086 || (static_cast<uint8_t>(file[2]) & AoutSeparate) != 0) {
    return fail("not a 16-bit program with code and data together");
  }
  uint32_t headerBytes = static_cast<uint8_t>(file[4]);
  uint32_t code = Long(file, 8);
  uint32_t data = Long(file, 12);
  uint32_t uninitialised = Long(file, 16);
  uint32_t entry = Long(file, 20);
  uint32_t imageBytes = code + data;
  if (headerBytes < AoutHeaderBytes || file.size() < headerBytes + imageBytes) return fail("the file is cut short");

  // The string space starts where the uninitialised data ends (the start-up
  // and the program know it by ld86's symbol __end); the stack follows it.
  uint32_t stringSpaceEnd = imageBytes + uninitialised + StringSpaceBytes;
  uint32_t stackTop = (stringSpaceEnd + mz::ParagraphSize - 1) / mz::ParagraphSize * mz::ParagraphSize + StackBytes;
  if (stackTop >= 0x10000) return fail("code, data, string space and stack do not fit in one 64 KiB segment");
  if (entry >= code) return fail("the entry point is not in the code");

  // The image ends on a paragraph, so the memory after it is counted in whole paragraphs.
  uint32_t paddedImage = (imageBytes + mz::ParagraphSize - 1) / mz::ParagraphSize * mz::ParagraphSize;
  std::vector<uint8_t> image(paddedImage, 0);
  std::memcpy(image.data(), file.data() + headerBytes, imageBytes);

  constexpr uint16_t HeaderParagraphs = 2;  // the 28-byte header, padded to a paragraph boundary
  uint32_t fileBytes = HeaderParagraphs * mz::ParagraphSize + paddedImage;
  mz::Header header{};
  header.signature = mz::Signature;
  header.lastPageBytes = fileBytes % mz::PageSize;
  header.pages = (fileBytes + mz::PageSize - 1) / mz::PageSize;
  header.relocations = 0;
  header.headerParagraphs = HeaderParagraphs;
  header.minimumAllocation = (stackTop - paddedImage) / mz::ParagraphSize;  // data, string space, stack
  header.maximumAllocation = 0xFFFF;  // the largest block; the program trims it
  header.stackSegment = 0;            // SS = the load segment
  header.stackPointer = stackTop;
  header.checksum = 0;
  header.instructionPointer = entry;
  header.codeSegment = 0;             // CS = the load segment
  header.relocationTable = sizeof(mz::Header);
  header.overlay = 0;

  std::vector<uint8_t> out(HeaderParagraphs * mz::ParagraphSize, 0);
  std::memcpy(out.data(), &header, sizeof header);
  out.insert(out.end(), image.begin(), image.end());

  std::ofstream exe(argv[2], std::ios::binary);
  exe.write(reinterpret_cast<const char*>(out.data()), out.size());
  if (!exe) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
