// A scratch folder for a test that runs a command, and the files in it: a COM
// program, what the command wrote, what is there.
#pragma once

#include <dirent.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace scratch_files {

using Bytes = std::vector<uint8_t>;

// A new empty folder under the test's temporary folder, its name starting `stem`.
inline std::string MakeFolder(const std::string& stem) {
  std::string pattern = ::testing::TempDir() + stem + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  EXPECT_NE(mkdtemp(buffer.data()), nullptr);
  return buffer.data();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// `program` as a COM file at `path`; the path.
inline std::string WriteProgram(const std::string& path, const Bytes& program) {
  WriteFile(path, std::string(program.begin(), program.end()));
  return path;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in `folder`, sorted, without "." and "..".
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir) closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace scratch_files
