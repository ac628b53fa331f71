// The programs the page's DOS finds on its disk.
#pragma once

#include <string>

namespace web {

struct Program {
  const char* name;  // as typed at the prompt, in capitals
  void (*entry)();
};

// The program of a command's name in capitals (TINCT, VESTRA), or nullptr.
const Program* ProgramNamed(const std::string& name);

}  // namespace web
