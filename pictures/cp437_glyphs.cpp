#include "pictures/cp437_fonts.h"

#include <cstdio>

#include "pictures/psf.h"
#include "platform/code_page_437.h"

namespace pictures {

namespace {

using Bytes = std::vector<uint8_t>;

base::Failure damaged(const std::string& path, const std::string& why) {
  return {"the font " + path + " is damaged: " + why};
}

// The font in the file `name` of `folder`, if it has 256 glyphs or more,
// 8 pixels wide and `height` rows high.
base::Result<ConsoleFont> readFont(const std::string& folder, const char* name, int height,
                                   const Cp437Fonts::FileReader& read) {
  std::string path = folder + "/" + name;
  base::Result<Bytes> data = read(path);
  if (!data) return base::Failure{data.error()};
  base::Result<ConsoleFont> font = ReadPsf(*data);
  if (!font) return damaged(path, font.error());
  if (font->width != 8 || font->height != height) {
    return damaged(path, "its glyphs are " + std::to_string(font->width) + "x" + std::to_string(font->height) +
                             ", not 8x" + std::to_string(height));
  }
  if (font->glyphs.size() < 256) {
    return damaged(path, "it has " + std::to_string(font->glyphs.size()) + " glyphs, not 256");
  }
  return font;
}

void put(Bytes& rows, int height, int code, const std::vector<uint8_t>& glyph) {
  for (int row = 0; row < height; ++row) rows[static_cast<size_t>(code * height + row)] = glyph[row];
}

// Each code's glyph found through the font's Unicode table.
base::Result<Bytes> fromUnicodeTable(const std::string& folder, const char* name, int height,
                                     const Cp437Fonts::FileReader& read) {
  base::Result<ConsoleFont> font = readFont(folder, name, height, read);
  if (!font) return base::Failure{font.error()};
  Bytes rows(256 * static_cast<size_t>(height), 0);
  std::string missing;
  for (int code = 1; code < 256; ++code) {
    std::optional<int> glyph = font->glyphFor(pc::CodePage437[code]);
    if (glyph) {
      put(rows, height, code, font->glyphs[*glyph]);
    } else {
      char text[8];
      std::snprintf(text, sizeof text, " %02Xh", code);
      missing += text;
    }
  }
  if (!missing.empty()) return damaged(folder + "/" + name, "it has no glyph for" + missing);
  return rows;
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

// A code page 865 font in its own order, with three glyphs of its code page 850 font.
base::Result<Bytes> fromCodePage865(const std::string& folder, const char* name, const char* codePage850Name,
                                    int height, const Cp437Fonts::FileReader& read) {
  base::Result<ConsoleFont> font = readFont(folder, name, height, read);
  if (!font) return base::Failure{font.error()};
  base::Result<ConsoleFont> codePage850 = readFont(folder, codePage850Name, height, read);
  if (!codePage850) return base::Failure{codePage850.error()};
  Bytes rows(256 * static_cast<size_t>(height), 0);
  for (int code = 1; code < 256; ++code) put(rows, height, code, font->glyphs[code]);
  for (const Borrowed& b : FromCodePage850) put(rows, height, b.code437, codePage850->glyphs[b.code850]);
  return rows;
}

}  // namespace

base::Result<Cp437Fonts> Cp437Fonts::Make(const std::string& folder, const FileReader& read) {
  base::Result<Bytes> rows16 = fromUnicodeTable(folder, "default8x16.psf.gz", 16, read);
  if (!rows16) return base::Failure{rows16.error()};
  base::Result<Bytes> rows14 = fromCodePage865(folder, "cp865-8x14.psf.gz", "cp850-8x14.psf.gz", 14, read);
  if (!rows14) return base::Failure{rows14.error()};
  base::Result<Bytes> rows8 = fromCodePage865(folder, "cp865-8x8.psf.gz", "cp850-8x8.psf.gz", 8, read);
  if (!rows8) return base::Failure{rows8.error()};
  Cp437Fonts fonts;
  fonts.rows16_ = *std::move(rows16);
  fonts.rows14_ = *std::move(rows14);
  fonts.rows8_ = *std::move(rows8);
  return fonts;
}

const uint8_t* Cp437Fonts::glyph(int height, uint8_t code) const {
  switch (height) {
    case 8: return rows8_.data() + code * 8;
    case 14: return rows14_.data() + code * 14;
    case 16: return rows16_.data() + code * 16;
    default: return nullptr;
  }
}

}  // namespace pictures
