// Reading the files a user names, bounded: a directory, a device that never
// ends, a FIFO as the program or a file too large to mean anything to DOS is
// an error, not a hang.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace dosrun {

// An MZ header can name at most 65,535 pages of 512 bytes.
constexpr size_t MaxProgramBytes = 65535u * 512u;
// Redirected standard input.
constexpr size_t MaxInputBytes = 16u << 20;

// Which file a path named when it was opened.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool regular = false;

  static FileIdentity Of(const struct stat& info) { return {info.st_dev, info.st_ino, S_ISREG(info.st_mode)}; }
  bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

struct FileContents {
  std::vector<uint8_t> bytes;
  FileIdentity identity;
};

// A program must be a regular file, and anything else is refused at once;
// redirected input may also be a pipe or a device, and a FIFO is waited on
// until something opens it for writing, as any command that reads it waits.
enum class FileKind { Regular, AnyReadable };

// The whole of the file at `path`, if it has at most `limit` bytes.
base::Result<FileContents> ReadWholeFile(const std::string& path, size_t limit, FileKind kind = FileKind::Regular);
// Everything on descriptor `fd` up to its end, if that comes within `limit`
// bytes, and the file it reads.
base::Result<FileContents> ReadStream(int fd, size_t limit);

}  // namespace dosrun
