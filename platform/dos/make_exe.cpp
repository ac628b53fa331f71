// Build tool run on the host: turns the linked ELF of a tiny-model DOS program
// into an MZ executable. The image is the allocated sections with contents, up
// to the symbol __image_end; the header asks DOS for enough memory beyond it
// to reach __stack_top, enters at _start, and needs no relocations because
// the program addresses everything relative to its one segment.
//
// usage: make_exe INPUT.elf OUTPUT.EXE
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/mz.h"

namespace {

std::map<std::string, uint32_t> symbolsOf(const std::vector<char>& file, const Elf32_Ehdr& elf) {
  std::map<std::string, uint32_t> symbols;
  const auto* sections = reinterpret_cast<const Elf32_Shdr*>(file.data() + elf.e_shoff);
  for (int i = 0; i < elf.e_shnum; ++i) {
    if (sections[i].sh_type != SHT_SYMTAB) continue;
    const Elf32_Shdr& names = sections[sections[i].sh_link];
    const auto* entries = reinterpret_cast<const Elf32_Sym*>(file.data() + sections[i].sh_offset);
    size_t count = sections[i].sh_size / sizeof(Elf32_Sym);
    for (size_t j = 0; j < count; ++j) {
      symbols[file.data() + names.sh_offset + entries[j].st_name] = entries[j].st_value;
    }
  }
  return symbols;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "make_exe: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: make_exe INPUT.elf OUTPUT.EXE");
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < sizeof(Elf32_Ehdr)) return fail("not an ELF file");
  Elf32_Ehdr elf;
  std::memcpy(&elf, file.data(), sizeof elf);
  if (std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS32) {
    return fail("not a 32-bit ELF file");
  }

  std::map<std::string, uint32_t> symbols = symbolsOf(file, elf);
  for (const char* needed : {"_start", "__image_end", "__stack_top"}) {
    if (!symbols.count(needed)) return fail(std::string("symbol missing: ") + needed);
  }
  uint32_t imageEnd = symbols["__image_end"];
  uint32_t stackTop = symbols["__stack_top"];
  uint32_t entry = symbols["_start"];
  if (imageEnd % mz::ParagraphSize != 0 || stackTop % mz::ParagraphSize != 0 || stackTop <= imageEnd ||
      stackTop >= 0x10000) {
    return fail("the image end and the stack top must be paragraphs within one segment");
  }

  std::vector<uint8_t> image(imageEnd, 0);
  const auto* sections = reinterpret_cast<const Elf32_Shdr*>(file.data() + elf.e_shoff);
  for (int i = 0; i < elf.e_shnum; ++i) {
    const Elf32_Shdr& s = sections[i];
    if (s.sh_type != SHT_PROGBITS || !(s.sh_flags & SHF_ALLOC) || s.sh_size == 0) continue;
    if (s.sh_addr + s.sh_size > imageEnd) return fail("a section with contents lies beyond __image_end");
    std::memcpy(image.data() + s.sh_addr, file.data() + s.sh_offset, s.sh_size);
  }

  constexpr uint16_t HeaderParagraphs = 2;  // the 28-byte header, padded to a paragraph boundary
  uint32_t fileBytes = HeaderParagraphs * mz::ParagraphSize + imageEnd;
  mz::Header header{};
  header.signature = mz::Signature;
  header.lastPageBytes = fileBytes % mz::PageSize;
  header.pages = (fileBytes + mz::PageSize - 1) / mz::PageSize;
  header.relocations = 0;
  header.headerParagraphs = HeaderParagraphs;
  header.minimumAllocation = (stackTop - imageEnd) / mz::ParagraphSize;  // zero data and stack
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
