#include "dosrun/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dosrun {

namespace {

base::Failure tooLarge(size_t limit) { return {"larger than " + std::to_string(limit) + " bytes"}; }

base::Failure fromErrno() { return {std::strerror(errno)}; }

base::Result<FileContents> readOpened(int fd, size_t limit, FileKind kind) {
  struct stat info;
  if (fstat(fd, &info) != 0) return fromErrno();
  if (S_ISDIR(info.st_mode)) return base::Failure{std::strerror(EISDIR)};
  if (!S_ISREG(info.st_mode) && kind == FileKind::Regular) return base::Failure{"not a regular file"};
  if (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit) return tooLarge(limit);
  // Opened without waiting; read as a file is read.
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return fromErrno();
  return ReadStream(fd, limit);
}

}  // namespace

base::Result<FileContents> ReadStream(int fd, size_t limit) {
  struct stat info;
  if (fstat(fd, &info) != 0) return fromErrno();
  FileContents contents{{}, FileIdentity::Of(info)};
  uint8_t buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fromErrno();
    if (got == 0) return contents;
    if (static_cast<size_t>(got) > limit - contents.bytes.size()) return tooLarge(limit);
    contents.bytes.insert(contents.bytes.end(), buffer, buffer + got);
  }
}

base::Result<FileContents> ReadWholeFile(const std::string& path, size_t limit, FileKind kind) {
  // A FIFO opened for reading waits for a writer: only input may wait.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (kind == FileKind::Regular ? O_NONBLOCK : 0);
  int fd = open(path.c_str(), flags);
  if (fd < 0) return fromErrno();
  base::Result<FileContents> contents = readOpened(fd, limit, kind);
  close(fd);
  return contents;
}

}  // namespace dosrun
