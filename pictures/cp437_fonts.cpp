#include "pictures/cp437_fonts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>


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

// The uncompressed bytes of the font file at `path`.
base::Result<Bytes> readAndUncompress(const std::string& path) {
  Bytes compressed, data;
  if (std::optional<Problem> problem = readFile(path, compressed)) return describe(path, *problem);
  if (std::optional<Problem> problem = gunzip(compressed, data)) return describe(path, *problem);
  return data;
}

}  // namespace

std::string FontFolder() {
  const char* folder = std::getenv(FontFolderVariable);
  return folder && *folder ? folder : DefaultFontFolder;
}

base::Result<Cp437Fonts> Cp437Fonts::Read(const std::string& folder) { return Make(folder, readAndUncompress); }

}  // namespace pictures
