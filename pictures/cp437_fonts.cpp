#include "pictures/cp437_fonts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "pictures/psf.h"
#include "platform/code_page_437.h"

namespace pictures {

namespace {

// A console font is a few kilobytes; these only keep a wrong file from
// taking the memory.
constexpr size_t MostFileBytes = 1u << 20;
constexpr size_t MostFontBytes = 4u << 20;  // uncompressed

constexpr uint8_t GzipMagic[2] = {0x1F, 0x8B};

using Bytes = std::vector<uint8_t>;

// Why a file could not be read, or what is wrong with what it holds.
struct Problem {
  bool unreadable;
  std::string why;
};

base::Failure describe(const std::string& path, const Problem& problem) {
  if (problem.unreadable) return {"cannot read the font " + path + ": " + problem.why};
  return {"the font " + path + " is damaged: " + problem.why};
}

// The bytes of the regular file at `path`, or why not.
std::optional<Problem> readFile(const std::string& path, Bytes& bytes) {
  // Without waiting: a FIFO in the font's place is refused, not waited on.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Problem{true, std::strerror(errno)};
  std::optional<Problem> problem;
  struct stat info;
  if (fstat(fd, &info) != 0) problem = Problem{true, std::strerror(errno)};
  else if (S_ISDIR(info.st_mode)) problem = Problem{true, std::strerror(EISDIR)};
  else if (!S_ISREG(info.st_mode)) problem = Problem{true, "not a regular file"};
  uint8_t buffer[65536];
  while (!problem) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) problem = Problem{true, std::strerror(errno)};
    else if (got == 0) break;
    else if (static_cast<size_t>(got) > MostFileBytes - bytes.size()) {
      problem = Problem{false, "larger than " + std::to_string(MostFileBytes) + " bytes"};
    } else bytes.insert(bytes.end(), buffer, buffer + got);
  }
  close(fd);
  return problem;
}

// The data of the gzip members that make `compressed`, or what is wrong with them.
std::optional<Problem> gunzip(const Bytes& compressed, Bytes& data) {
  if (compressed.size() < sizeof GzipMagic || compressed[0] != GzipMagic[0] || compressed[1] != GzipMagic[1]) {
    return Problem{false, "not a gzip file"};
  }
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Problem{false, "zlib would not start"};
  stream.next_in = const_cast<Bytes::value_type*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::optional<Problem> problem;
  uint8_t buffer[16384];
  for (;;) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    int status = inflate(&stream, Z_NO_FLUSH);
    size_t made = sizeof buffer - stream.avail_out;
    if (made > MostFontBytes - data.size()) {
      problem = Problem{false, "larger than " + std::to_string(MostFontBytes) + " bytes uncompressed"};
      break;
    }
    data.insert(data.end(), buffer, buffer + made);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) break;
      // Another member follows, as gzip reads it, or else bytes that are none.
      if (stream.avail_in < 2 || stream.next_in[0] != GzipMagic[0] || stream.next_in[1] != GzipMagic[1]) {
        problem = Problem{false, "bytes after the end of the compressed data"};
        break;
      }
      inflateReset(&stream);
      continue;
    }
    if (status == Z_DATA_ERROR) {
      problem = Problem{false, std::string("the compressed data is damaged: ") + (stream.msg ? stream.msg : "?")};
      break;
    }
    if (status == Z_BUF_ERROR) {  // no progress: the input ended before the data did
      problem = Problem{false, "the compressed data is cut short"};
      break;
    }
    if (status != Z_OK) {
      problem = Problem{false, "zlib failed on it (" + std::to_string(status) + ")"};
      break;
    }
  }
  inflateEnd(&stream);
  return problem;
}

// The font in the file `name` of `folder`, if it has 256 glyphs or more,
// 8 pixels wide and `height` rows high.
base::Result<ConsoleFont> readFont(const std::string& folder, const char* name, int height) {
  std::string path = folder + "/" + name;
  Bytes compressed, data;
  if (std::optional<Problem> problem = readFile(path, compressed)) return describe(path, *problem);
  if (std::optional<Problem> problem = gunzip(compressed, data)) return describe(path, *problem);
  base::Result<ConsoleFont> font = ReadPsf(data);
  if (!font) return describe(path, {false, font.error()});
  if (font->width != 8 || font->height != height) {
    return describe(path, {false, "its glyphs are " + std::to_string(font->width) + "x" +
                                      std::to_string(font->height) + ", not 8x" + std::to_string(height)});
  }
  if (font->glyphs.size() < 256) {
    return describe(path, {false, "it has " + std::to_string(font->glyphs.size()) + " glyphs, not 256"});
  }
  return font;
}

void put(Bytes& rows, int height, int code, const std::vector<uint8_t>& glyph) {
  for (int row = 0; row < height; ++row) rows[static_cast<size_t>(code * height + row)] = glyph[row];
}

// Each code's glyph found through the font's Unicode table.
base::Result<Bytes> fromUnicodeTable(const std::string& folder, const char* name, int height) {
  base::Result<ConsoleFont> font = readFont(folder, name, height);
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
  if (!missing.empty()) return describe(folder + "/" + name, {false, "it has no glyph for" + missing});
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
                                    int height) {
  base::Result<ConsoleFont> font = readFont(folder, name, height);
  if (!font) return base::Failure{font.error()};
  base::Result<ConsoleFont> codePage850 = readFont(folder, codePage850Name, height);
  if (!codePage850) return base::Failure{codePage850.error()};
  Bytes rows(256 * static_cast<size_t>(height), 0);
  for (int code = 1; code < 256; ++code) put(rows, height, code, font->glyphs[code]);
  for (const Borrowed& b : FromCodePage850) put(rows, height, b.code437, codePage850->glyphs[b.code850]);
  return rows;
}

}  // namespace

std::string FontFolder() {
  const char* folder = std::getenv(FontFolderVariable);
  return folder && *folder ? folder : DefaultFontFolder;
}

base::Result<Cp437Fonts> Cp437Fonts::Read(const std::string& folder) {
  base::Result<Bytes> rows16 = fromUnicodeTable(folder, "default8x16.psf.gz", 16);
  if (!rows16) return base::Failure{rows16.error()};
  base::Result<Bytes> rows14 = fromCodePage865(folder, "cp865-8x14.psf.gz", "cp850-8x14.psf.gz", 14);
  if (!rows14) return base::Failure{rows14.error()};
  base::Result<Bytes> rows8 = fromCodePage865(folder, "cp865-8x8.psf.gz", "cp850-8x8.psf.gz", 8);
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
