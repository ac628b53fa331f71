#include "terminal/terminfo.h"

// term.h defines a macro for every capability (lines, columns, bell, ...),
// which reads it from the loaded entry; it is kept to this file.
#include <term.h>

namespace terminal {

namespace {

std::string withoutPadding(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = c + 2;
      while (*end && *end != '>') ++end;
      if (*end == '>') {
        c = end;
        continue;
      }
    }
    out.push_back(*c);
  }
  return out;
}

// One of the loaded entry's strings (term.h names each after its capability).
std::string capability(const char* value) {
  // Null: absent; -1: cancelled.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return withoutPadding(value);
}

}  // namespace

TerminalDescription LoadTerminfo(const char* type, int fd) {
  TerminalDescription description;
  int status = 0;
  if (setupterm(type, fd, &status) != 0) {  // 0 is OK
    description.audibleBell.push_back('\a');
    return description;
  }
  description.found = true;
  description.clearScreen = capability(clear_screen);
  description.cursorAddress = capability(cursor_address);
  description.normal = capability(exit_attribute_mode);
  description.foreground = capability(set_a_foreground);
  description.background = capability(set_a_background);
  description.bold = capability(enter_bold_mode);
  description.blink = capability(enter_blink_mode);
  description.hideCursor = capability(cursor_invisible);
  description.showCursor = capability(cursor_normal);
  description.audibleBell = capability(bell);
  description.colours = max_colors > 0 ? max_colors : 0;
  description.backColourErase = back_color_erase;
  // Everything is copied out: the loaded entry is not needed any more.
  del_curterm(cur_term);
  return description;
}

std::string WithParameters(const std::string& capability, int first, int second) {
  const char* expanded = tiparm(capability.c_str(), first, second);
  return expanded ? expanded : "";
}

}  // namespace terminal
