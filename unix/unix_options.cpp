#include "unix/unix_options.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace unix_command {

const char* ProjectVersion() { return TINCT_VESTRA_VERSION; }

namespace {

int writeText(const char* name, const std::string& text) {
  bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) != 0 || !written) {
    std::fprintf(stderr, "%s: cannot write to standard output\n", name);
    return 1;
  }
  return 0;
}

}  // namespace

std::optional<int> AnswerUnixOption(int argc, char** argv, const CommandText& command) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) return writeText(command.name, command.usage);
  if (std::strcmp(argv[1], "--version") == 0) {
    return writeText(command.name, std::string(command.name) + " " + ProjectVersion() + "\n");
  }
  return std::nullopt;
}

}  // namespace unix_command
