#include "terminal/terminfo.h"

// term.h defines a macro for every capability name (lines, columns, bell,
// ...), so it is kept to this file and these few calls.
#include <term.h>
#undef bell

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

std::string stringCapability(const char* name) {
  const char* value = tigetstr(name);
  // Null: absent; -1: not a string capability.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return withoutPadding(value);
}

}  // namespace

TerminalDescription LoadTerminfo(const char* type, int fd) {
  TerminalDescription description;
  int status = 0;
  if (setupterm(type, fd, &status) != 0) {  // 0 is OK
    description.bell = "\a";
    return description;
  }
  description.found = true;
  description.clearScreen = stringCapability("clear");
  description.cursorAddress = stringCapability("cup");
  description.normal = stringCapability("sgr0");
  description.foreground = stringCapability("setaf");
  description.background = stringCapability("setab");
  description.bold = stringCapability("bold");
  description.blink = stringCapability("blink");
  description.hideCursor = stringCapability("civis");
  description.showCursor = stringCapability("cnorm");
  description.bell = stringCapability("bel");
  int colours = tigetnum("colors");
  description.colours = colours > 0 ? colours : 0;
  description.backColourErase = tigetflag("bce") > 0;
  // Everything is copied out: the loaded entry is not needed any more.
  del_curterm(cur_term);
  return description;
}

std::string WithParameters(const std::string& capability, int first, int second) {
  const char* expanded = tiparm(capability.c_str(), first, second);
  return expanded ? expanded : "";
}

}  // namespace terminal
