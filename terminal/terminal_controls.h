// The control sequences a native command sends to draw on a terminal, made
// from the terminal's description: PC attributes as its colours, cursor
// moves, clearing. Where the terminal lacks something, nothing is sent for it.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/character_set.h"
#include "terminal/terminfo.h"

namespace terminal {

class TerminalControls {
 public:
  // `characters`: the character set the terminal shows, as the locale says.
  explicit TerminalControls(TerminalDescription description, CharacterSet characters = CharacterSet::Utf8);

  // The screen can be drawn: the terminal clears and addresses its cursor.
  // Without that nothing but the bell is sent.
  bool drawsScreen() const;
  // Colours are sent: the terminal sets foreground and background colours.
  bool hasColour() const;
  // Clearing paints the colours set before it, not the terminal's default.
  bool clearPaintsColours() const { return description_.backColourErase; }
  CharacterSet characterSet() const { return characters_; }
  // A full block (DBh) is drawn as a blank in the block's colour, the
  // terminal's character set having no block of its own: where it has colours
  // and no UTF-8.
  bool blocksAsColour() const { return characters_ != CharacterSet::Utf8 && hasColour(); }

  const std::string& clearScreen() const { return description_.clearScreen; }
  std::string moveTo(int row, int column) const;  // from 0, 0 at the top left
  const std::string& hideCursor() const { return description_.hideCursor; }
  const std::string& showCursor() const { return description_.showCursor; }
  const std::string& bell() const { return description_.audibleBell; }
  // Every attribute off, the terminal's own colours back.
  const std::string& normal() const { return description_.normal; }
  // What puts the terminal back as the command found it: normal attributes, the cursor shown.
  std::string reset() const { return normal() + showCursor(); }

  // The sequence that sets the terminal to the PC attribute `attribute`:
  // bits 0 to 3 the foreground, bits 4 to 6 the background, bit 7 blink. A
  // terminal of 16 colours or more shows foregrounds 8 to 15 in its bright
  // colours; one of 8 colours in bold, which such terminals show bright.
  // Empty on a terminal without colour.
  std::string rendition(uint8_t attribute) const;
  // The sequence that sets the background to the foreground colour of
  // `attribute`, in which a blank shows a full block: bright where the
  // terminal has 16 colours or more.
  std::string blockRendition(uint8_t attribute) const;

 private:
  TerminalDescription description_;
  CharacterSet characters_;
  bool ansiCursorAddress_;  // cup is ESC [ row ; column H, counted from 1
};

}  // namespace terminal
