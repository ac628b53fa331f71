#include "dosrun/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dosrun {

namespace {

FileContents failure(std::string why) {
  FileContents contents;
  contents.error = std::move(why);
  return contents;
}

std::string tooLarge(size_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

}  // namespace

FileContents ReadStream(int fd, size_t limit) {
  FileContents contents;
  uint8_t buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(std::strerror(errno));
    if (got == 0) return contents;
    if (static_cast<size_t>(got) > limit - contents.bytes.size()) return failure(tooLarge(limit));
    contents.bytes.insert(contents.bytes.end(), buffer, buffer + got);
  }
}

FileContents ReadWholeFile(const std::string& path, size_t limit, FileKind kind) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(std::strerror(errno));
  struct stat info;
  FileContents contents;
  if (fstat(fd, &info) != 0) {
    contents = failure(std::strerror(errno));
  } else if (S_ISDIR(info.st_mode)) {
    contents = failure(std::strerror(EISDIR));
  } else if (!S_ISREG(info.st_mode) && kind == FileKind::Regular) {
    contents = failure("not a regular file");
  } else if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit) {
    contents = failure(tooLarge(limit));
  } else {
    contents = ReadStream(fd, limit);
  }
  close(fd);
  return contents;
}

}  // namespace dosrun
