#include "terminal/attribute.h"

namespace terminal {

int AnsiColour(uint8_t pcColour) {
  // The PC numbers its colours blue = 1, red = 4; ANSI the other way round.
  static constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Ansi[pcColour & 7];
}

std::string GraphicRendition(uint8_t attribute) {
  uint8_t foreground = attribute & 0x0F;
  uint8_t background = (attribute >> 4) & 0x07;
  int foregroundCode = (foreground & 0x08 ? 90 : 30) + AnsiColour(foreground);
  std::string sequence = "\x1b[0;" + std::to_string(foregroundCode) + ";" +
                         std::to_string(40 + AnsiColour(background));
  if (attribute & 0x80) sequence += ";5";
  return sequence + "m";
}

}  // namespace terminal
