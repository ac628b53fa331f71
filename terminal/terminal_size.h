// The size of a terminal in character cells.
#pragma once

namespace terminal {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

}  // namespace terminal
