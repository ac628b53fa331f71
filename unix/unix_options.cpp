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

std::string VersionText(const char* name) {
  return std::string(name) + " (Tinct and Vestra) " + ProjectVersion() + "\n" +
         "Copyright (C) 2026 the Tinct and Vestra Project\n"
         "License MIT: <https://opensource.org/license/mit>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<int> AnswerUnixOption(int argc, char** argv, const CommandText& command) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) return writeText(command.name, command.usage);
  if (std::strcmp(argv[1], "--version") == 0) {
    return writeText(command.name, VersionText(command.name));
  }
  return std::nullopt;
}

}  // namespace unix_command
