// Host build tool: makes the code page 437 glyph tables (cp437_fonts.h) from
// Linux console fonts.
//
//   make_cp437_fonts OUTPUT.cpp FONT...
//
// where each FONT is one of
//   unicode:FILE              a font with a Unicode table: each code's glyph is
//                             the one that shows its character
//   cp865:FILE:CP850FILE      a font without a table, in the order of code page
//                             865, with the code page 850 font of the same design
//
// Files may be gzip-compressed. Every code 01h-FFh must find a glyph; 00h is
// blank, as in the adapters' character generators.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "pictures/psf.h"
#include "platform/code_page_437.h"

namespace {

using Glyphs = std::vector<uint8_t>;  // 256 glyphs, one byte a row

base::Result<std::vector<uint8_t>> readMaybeCompressed(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return base::Failure{"cannot read " + path};
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  int count;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + count);
  bool failed = count < 0;
  gzclose(file);
  if (failed) return base::Failure{"cannot read " + path};
  return bytes;
}

base::Result<pictures::ConsoleFont> loadFont(const std::string& path) {
  base::Result<std::vector<uint8_t>> bytes = readMaybeCompressed(path);
  if (!bytes) return base::Failure{bytes.error()};
  base::Result<pictures::ConsoleFont> font = pictures::ReadPsf(*bytes);
  if (!font) return base::Failure{path + ": " + font.error()};
  if (font->width != 8 || font->glyphs.size() < 256) {
    return base::Failure{path + ": not a font of 256 glyphs 8 pixels wide"};
  }
  return font;
}

void put(Glyphs& glyphs, int height, uint8_t code, const std::vector<uint8_t>& glyph) {
  for (int row = 0; row < height; ++row) glyphs[code * height + row] = glyph[row];
}

base::Result<Glyphs> fromUnicodeTable(const pictures::ConsoleFont& font, const std::string& path) {
  Glyphs glyphs(256 * font.height, 0);
  std::string missing;
  for (int code = 1; code < 256; ++code) {
    std::optional<int> glyph = font.glyphFor(pc::CodePage437[code]);
    if (glyph) {
      put(glyphs, font.height, static_cast<uint8_t>(code), font.glyphs[*glyph]);
    } else {
      char text[8];
      std::snprintf(text, sizeof text, " %02Xh", code);
      missing += text;
    }
  }
  if (!missing.empty()) return base::Failure{path + " has no glyph for" + missing};
  return glyphs;
}

// Code page 865 differs from 437 in three places, where it has Nordic letters;
// code page 850 has the three characters of 437.
struct Borrowed {
  uint8_t code437;
  uint8_t code850;
};
constexpr Borrowed FromCodePage850[] = {
    {0x9B, 0xBD},  // cent sign
    {0x9D, 0xBE},  // yen sign
    {0xAF, 0xAF},  // right-pointing double angle quotation mark
};

base::Result<Glyphs> fromCodePage865(const pictures::ConsoleFont& font, const pictures::ConsoleFont& codePage850,
                                     const std::string& path) {
  if (codePage850.height != font.height) return base::Failure{path + ": the code page 850 font is of another height"};
  Glyphs glyphs(256 * font.height, 0);
  for (int code = 1; code < 256; ++code) put(glyphs, font.height, static_cast<uint8_t>(code), font.glyphs[code]);
  for (const Borrowed& b : FromCodePage850) put(glyphs, font.height, b.code437, codePage850.glyphs[b.code850]);
  return glyphs;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0, end;
  while ((end = text.find(separator, start)) != std::string::npos) {
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

struct Made {
  int height;
  Glyphs glyphs;
};

base::Result<Made> make(const std::string& argument) {
  std::vector<std::string> parts = split(argument, ':');
  if (parts.size() == 2 && parts[0] == "unicode") {
    auto font = loadFont(parts[1]);
    if (!font) return base::Failure{font.error()};
    auto glyphs = fromUnicodeTable(*font, parts[1]);
    if (!glyphs) return base::Failure{glyphs.error()};
    return Made{font->height, *glyphs};
  }
  if (parts.size() == 3 && parts[0] == "cp865") {
    auto font = loadFont(parts[1]);
    if (!font) return base::Failure{font.error()};
    auto codePage850 = loadFont(parts[2]);
    if (!codePage850) return base::Failure{codePage850.error()};
    auto glyphs = fromCodePage865(*font, *codePage850, parts[1]);
    if (!glyphs) return base::Failure{glyphs.error()};
    return Made{font->height, *glyphs};
  }
  return base::Failure{"cannot read the font argument " + argument};
}

void writeTable(std::ostream& out, const Made& made) {
  out << "constexpr uint8_t Glyphs8x" << made.height << "[256 * " << made.height << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "   ";
    for (int row = 0; row < made.height; ++row) {
      char text[8];
      std::snprintf(text, sizeof text, " 0x%02X,", made.glyphs[code * made.height + row]);
      out << text;
    }
    char comment[16];
    std::snprintf(comment, sizeof comment, "  // %02Xh\n", code);
    out << comment;
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_cp437_fonts OUTPUT.cpp unicode:FILE|cp865:FILE:CP850FILE...\n";
    return 2;
  }
  std::vector<Made> fonts;
  for (int i = 2; i < argc; ++i) {
    base::Result<Made> made = make(argv[i]);
    if (!made) {
      std::cerr << "make_cp437_fonts: " << made.error() << "\n";
      return 1;
    }
    fonts.push_back(*std::move(made));
  }

  std::ofstream out(argv[1]);
  out << "// Made by make_cp437_fonts from Linux console fonts; do not edit.\n"
      << "#include \"pictures/cp437_fonts.h\"\n\nnamespace pictures {\n\nnamespace {\n\n";
  for (const Made& made : fonts) writeTable(out, made);
  out << "}  // namespace\n\nconst uint8_t* Cp437Glyph(int height, uint8_t code) {\n  switch (height) {\n";
  for (const Made& made : fonts) {
    out << "    case " << made.height << ": return Glyphs8x" << made.height << " + code * " << made.height << ";\n";
  }
  out << "    default: return nullptr;\n  }\n}\n\n}  // namespace pictures\n";
  out.close();
  if (!out) {
    std::cerr << "make_cp437_fonts: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
