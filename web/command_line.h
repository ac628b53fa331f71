// The DOS prompt of the page: the line typed at C:\> as DOS's command
// interpreter reads and splits it. Characters are echoed through the video
// BIOS's teletype, at the cursor of the displayed page, as DOS echoes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/machine.h"

namespace web {

// A command line split as COMMAND.COM splits it: the name up to the first
// blank, tab or switch character, in capitals and without an .EXE or .COM
// ending; the rest, as typed, is the program's command tail.
struct Command {
  std::string name;
  std::string tail;
};
Command SplitCommandLine(const std::string& line);

// What DOS says for a name it finds no program or internal command for.
inline constexpr const char* BadCommand = "Bad command or file name\r\n";

void WriteText(sim::Machine& machine, const std::string& text);

class LineEditor {
 public:
  // Bytes typed, as DOS's direct console input gives them: an extended key
  // is 00h and then its scan code.
  explicit LineEditor(sim::Machine& machine) : machine_(&machine) {}

  void setMachine(sim::Machine& machine) { machine_ = &machine; }
  void prompt();
  // The line, once the byte typed is Enter; nothing before that.
  std::optional<std::string> type(uint8_t byte);

 private:
  sim::Machine* machine_;
  std::string line_;
  bool extended_ = false;  // the next byte is an extended key's scan code
};

}  // namespace web
