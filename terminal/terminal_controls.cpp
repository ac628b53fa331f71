#include "terminal/terminal_controls.h"

#include <utility>

namespace terminal {

namespace {

constexpr char AnsiCursorAddress[] = "\x1b[%i%p1%d;%p2%dH";

// The terminal colour (0 to 7 in ANSI order: black, red, green, yellow, blue,
// magenta, cyan, white) of a PC colour 0 to 7 (black, blue, green, cyan, red,
// magenta, brown, light grey): the PC numbers blue 1 and red 4, ANSI the
// other way round.
int AnsiColour(uint8_t pcColour) {
  static constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Ansi[pcColour & 7];
}

}  // namespace

TerminalControls::TerminalControls(TerminalDescription description, CharacterSet characters)
    : description_(std::move(description)), characters_(characters),
      ansiCursorAddress_(description_.cursorAddress == AnsiCursorAddress) {}

bool TerminalControls::drawsScreen() const {
  return !description_.clearScreen.empty() && !description_.cursorAddress.empty();
}

bool TerminalControls::hasColour() const {
  return description_.colours >= 8 && !description_.foreground.empty() && !description_.background.empty();
}

std::string TerminalControls::moveTo(int row, int column) const {
  // Nearly every description has the ANSI form, written out here rather than
  // interpreted afresh for each of the many moves of a drawing.
  if (ansiCursorAddress_) return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  return WithParameters(description_.cursorAddress, row, column);
}

std::string TerminalControls::rendition(uint8_t attribute) const {
  if (!hasColour()) return "";
  uint8_t foreground = attribute & 0x0F;
  bool bright = foreground & 0x08;
  int colour = AnsiColour(foreground);
  std::string sequence = description_.normal;
  if (bright && description_.colours >= 16) {
    colour += 8;
  } else if (bright) {
    sequence += description_.bold;
  }
  sequence += WithParameters(description_.foreground, colour);
  sequence += WithParameters(description_.background, AnsiColour((attribute >> 4) & 0x07));
  if (attribute & 0x80) sequence += description_.blink;
  return sequence;
}

std::string TerminalControls::blockRendition(uint8_t attribute) const {
  if (!hasColour()) return "";
  bool bright = attribute & 0x08;
  int colour = AnsiColour(attribute & 0x07) + (bright && description_.colours >= 16 ? 8 : 0);
  return description_.normal + WithParameters(description_.background, colour);
}

}  // namespace terminal
