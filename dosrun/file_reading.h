// Reading the files a user names, bounded: a directory, a device that never
// ends or a file too large to mean anything to DOS is an error, not a hang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dosrun {

// An MZ header can name at most 65,535 pages of 512 bytes.
constexpr size_t MaxProgramBytes = 65535u * 512u;
// Redirected standard input.
constexpr size_t MaxInputBytes = 16u << 20;

struct FileContents {
  std::vector<uint8_t> bytes;
  std::string error;  // empty when read; else why not, for a person
};

enum class FileKind { Regular, AnyReadable };

// The whole of the file at `path`, if it has at most `limit` bytes. A program
// must be a regular file; redirected input may also be a pipe or a device.
FileContents ReadWholeFile(const std::string& path, size_t limit, FileKind kind = FileKind::Regular);
// Everything on descriptor `fd` up to its end, if that comes within `limit` bytes.
FileContents ReadStream(int fd, size_t limit);

}  // namespace dosrun
