// Text attributes of the PC as ANSI select-graphic-rendition sequences.
#pragma once

#include <cstdint>
#include <string>

namespace terminal {

// The terminal colour (0 to 7 in ANSI order: black, red, green, yellow, blue,
// magenta, cyan, white) of a PC colour 0 to 7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
int AnsiColour(uint8_t pcColour);

// The sequence that sets the terminal to `attribute`: bits 0 to 3 the
// foreground (8 to 15 as the bright colours 90 to 97), bits 4 to 6 the
// background, bit 7 blink.
std::string GraphicRendition(uint8_t attribute);

}  // namespace terminal
