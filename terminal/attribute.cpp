#include "terminal/attribute.h"

namespace terminal {

int AnsiColour(uint8_t pcColour) {
  // The PC numbers its colours blue = 1, red = 4; ANSI the other way round.
  static constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Ansi[pcColour & 7];
}

}  // namespace terminal
