// The colours of the PC's text attributes in the terminal's numbering.
#pragma once

#include <cstdint>

namespace terminal {

// The terminal colour (0 to 7 in ANSI order: black, red, green, yellow, blue,
// magenta, cyan, white) of a PC colour 0 to 7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
int AnsiColour(uint8_t pcColour);

}  // namespace terminal
