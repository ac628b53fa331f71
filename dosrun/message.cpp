#include "dosrun/message.h"

#include <cstdio>

namespace dosrun {

std::string OneLine(std::string_view text) {
  std::string line;
  for (unsigned char c : text) {
    if (c == '\\') line += "\\\\";
    else if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else if (c == '\t') line += "\\t";
    else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      line += escape;
    } else {
      line += static_cast<char>(c);
    }
  }
  return line;
}

void Say(const std::string& message) { std::fprintf(stderr, "dosrun: %s\n", OneLine(message).c_str()); }

}  // namespace dosrun
