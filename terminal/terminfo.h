// A terminal's description from the terminfo database, as terminal programs
// read it: the capabilities a native command draws its screen with.
#pragma once

#include <string>

namespace terminal {

struct TerminalDescription {
  bool found = false;         // the database knows the terminal type
  std::string clearScreen;    // clear
  std::string cursorAddress;  // cup, with row and column parameters from 0
  std::string normal;         // sgr0: every attribute off
  std::string foreground;     // setaf, with an ANSI colour parameter
  std::string background;     // setab
  std::string bold;           // bold
  std::string blink;          // blink
  std::string hideCursor;     // civis
  std::string showCursor;     // cnorm
  std::string audibleBell;    // bel
  int colours = 0;            // colors
  bool backColourErase = false;  // bce: clearing paints the current background
};

// The description of terminal type `type` (null for $TERM); `fd` is the
// terminal, for the size the database may ask. A type the database does not
// know (TERM unset, say) is described by what every terminal takes, the bell
// (BEL): no screen is drawn on it. Padding ($<5>) is left out: a terminal
// that needs delays for its controls is a piece of hardware of another age.
TerminalDescription LoadTerminfo(const char* type, int fd);

// `capability` with its numeric parameters put in (tiparm).
std::string WithParameters(const std::string& capability, int first, int second = 0);

}  // namespace terminal
