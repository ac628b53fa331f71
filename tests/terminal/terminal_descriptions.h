// Terminals as their terminfo entries describe them, and the sequences that
// drawing on them sends, for the tests of the front end's pieces.
#pragma once

#include <string>

#include "terminal/terminfo.h"

namespace terminal_test {

// An ANSI terminal of 16 colours whose clearing paints the colours set (bce),
// with the capabilities xterm-256color has for these.
inline terminal::TerminalDescription SixteenColourAnsi() {
  terminal::TerminalDescription d;
  d.found = true;
  d.clearScreen = "\x1b[H\x1b[2J";
  d.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  d.normal = "\x1b[0m";
  d.foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  d.background = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  d.bold = "\x1b[1m";
  d.blink = "\x1b[5m";
  d.hideCursor = "\x1b[?25l";
  d.showCursor = "\x1b[?25h";
  d.audibleBell = "\a";
  d.colours = 16;
  d.backColourErase = true;
  return d;
}

// The same with 8 colours, as xterm's own entry has it.
inline terminal::TerminalDescription EightColourAnsi() {
  terminal::TerminalDescription d = SixteenColourAnsi();
  d.foreground = "\x1b[3%p1%dm";
  d.background = "\x1b[4%p1%dm";
  d.colours = 8;
  return d;
}

// Clearing leaves the terminal's own colours (no bce), as tmux-256color says.
inline terminal::TerminalDescription SixteenColourAnsiWithoutBackColourErase() {
  terminal::TerminalDescription d = SixteenColourAnsi();
  d.backColourErase = false;
  return d;
}

// Cursor addressing and no colour, as a VT100.
inline terminal::TerminalDescription MonochromeAnsi() {
  terminal::TerminalDescription d = SixteenColourAnsi();
  d.foreground = d.background = "";
  d.colours = 0;
  d.backColourErase = false;
  return d;
}

// TERM=dumb: a terminal that rings and cannot place its cursor.
inline terminal::TerminalDescription Dumb() {
  terminal::TerminalDescription d;
  d.found = true;
  d.audibleBell = "\a";
  return d;
}

// Light grey on black and the like: the renditions on the ANSI terminals.
inline const std::string Grey = "\x1b[0m\x1b[37m\x1b[40m";
inline const std::string BrightRed = "\x1b[0m\x1b[91m\x1b[40m";
inline const std::string Clear = "\x1b[H\x1b[2J";

}  // namespace terminal_test
