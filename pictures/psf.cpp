#include "pictures/psf.h"

namespace pictures {

namespace {

constexpr uint8_t Psf1Magic[2] = {0x36, 0x04};
constexpr uint8_t Psf1Has512Glyphs = 0x01;
constexpr uint8_t Psf1HasTable = 0x02;
constexpr uint16_t Psf1StartSequence = 0xFFFE;
constexpr uint16_t Psf1EndGlyph = 0xFFFF;

constexpr uint8_t Psf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t Psf2HasTable = 0x01;
constexpr uint8_t Psf2StartSequence = 0xFE;
constexpr uint8_t Psf2EndGlyph = 0xFF;
// Wider or higher than any console font, and small enough to multiply safely.
constexpr uint32_t MostPsf2Pixels = 1024;

uint32_t littleEndian(const std::vector<uint8_t>& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

base::Result<void> readGlyphs(const std::vector<uint8_t>& bytes, size_t at, size_t count, size_t glyphBytes,
                              ConsoleFont& font) {
  if (glyphBytes == 0 || count == 0 || at + count * glyphBytes > bytes.size()) {
    return base::Failure{"the glyphs run past the end of the file"};
  }
  for (size_t g = 0; g < count; ++g) {
    auto start = bytes.begin() + static_cast<std::ptrdiff_t>(at + g * glyphBytes);
    font.glyphs.emplace_back(start, start + static_cast<std::ptrdiff_t>(glyphBytes));
  }
  return {};
}

// One UTF-8 character at `at`, or nothing when the bytes there are not one.
std::optional<char32_t> decodeUtf8(const std::vector<uint8_t>& bytes, size_t& at) {
  uint8_t lead = bytes[at];
  int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || at + length > bytes.size()) return std::nullopt;
  char32_t character = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    uint8_t next = bytes[at + i];
    if ((next & 0xC0) != 0x80) return std::nullopt;
    character = (character << 6) | (next & 0x3F);
  }
  at += length;
  return character;
}

base::Result<ConsoleFont> readPsf1(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 4) {
    return base::Failure{"the header is cut short"};
  }
  uint8_t mode = bytes[2];
  ConsoleFont font;
  font.width = 8;
  font.height = bytes[3];
  if (font.height == 0) return base::Failure{"the header gives glyphs of no rows"};
  size_t count = (mode & Psf1Has512Glyphs) ? 512 : 256;
  if (auto read = readGlyphs(bytes, 4, count, font.height, font); !read) return base::Failure{read.error()};
  if (!(mode & Psf1HasTable)) return font;

  size_t at = 4 + count * font.height;
  for (size_t glyph = 0; glyph < count; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at + 2 > bytes.size()) {
        return base::Failure{"the Unicode table is cut short"};
      }
      uint16_t value = static_cast<uint16_t>(littleEndian(bytes, at, 2));
      at += 2;
      if (value == Psf1EndGlyph) break;
      if (value == Psf1StartSequence) inSequence = true;
      else if (!inSequence) font.glyphOf.emplace(value, static_cast<int>(glyph));
    }
  }
  return font;
}

base::Result<ConsoleFont> readPsf2(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 32) {
    return base::Failure{"the header is cut short"};
  }
  uint32_t headerSize = littleEndian(bytes, 8, 4);
  uint32_t flags = littleEndian(bytes, 12, 4);
  uint32_t count = littleEndian(bytes, 16, 4);
  uint32_t glyphBytes = littleEndian(bytes, 20, 4);
  ConsoleFont font;
  uint32_t height = littleEndian(bytes, 24, 4);
  uint32_t width = littleEndian(bytes, 28, 4);
  if (width == 0 || height == 0 || width > MostPsf2Pixels || height > MostPsf2Pixels || count > 65536) {
    return base::Failure{"the header gives sizes no font has"};
  }
  font.height = static_cast<int>(height);
  font.width = static_cast<int>(width);
  if (glyphBytes != static_cast<uint32_t>(font.bytesPerRow() * font.height)) {
    return base::Failure{"the header's sizes do not agree"};
  }
  if (auto read = readGlyphs(bytes, headerSize, count, glyphBytes, font); !read) return base::Failure{read.error()};
  if (!(flags & Psf2HasTable)) return font;

  size_t at = headerSize + static_cast<size_t>(count) * glyphBytes;
  for (uint32_t glyph = 0; glyph < count; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at >= bytes.size()) {
        return base::Failure{"the Unicode table is cut short"};
      }
      uint8_t lead = bytes[at];
      if (lead == Psf2EndGlyph) {
        ++at;
        break;
      }
      if (lead == Psf2StartSequence) {
        inSequence = true;
        ++at;
        continue;
      }
      std::optional<char32_t> character = decodeUtf8(bytes, at);
      if (!character) {
        return base::Failure{"the Unicode table holds a byte that starts no UTF-8 character"};
      }
      if (!inSequence) font.glyphOf.emplace(*character, static_cast<int>(glyph));
    }
  }
  return font;
}

bool startsWith(const std::vector<uint8_t>& bytes, const uint8_t* magic, size_t length) {
  if (bytes.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] != magic[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<int> ConsoleFont::glyphFor(char32_t character) const {
  auto found = glyphOf.find(character);
  if (found == glyphOf.end()) return std::nullopt;
  return found->second;
}

base::Result<ConsoleFont> ReadPsf(const std::vector<uint8_t>& bytes) {
  if (startsWith(bytes, Psf1Magic, sizeof Psf1Magic)) return readPsf1(bytes);
  if (startsWith(bytes, Psf2Magic, sizeof Psf2Magic)) return readPsf2(bytes);
  return base::Failure{"not a PC Screen Font (neither PSF1 nor PSF2)"};
}

}  // namespace pictures
