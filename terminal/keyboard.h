// The keys of a native command: standard input, read one byte at a time
// without waiting for one to come.
#pragma once

#include "sim/devices.h"

namespace terminal {

class Keyboard {
 public:
  // Polls that find nothing before each further poll waits a little for a
  // key, so that a program waiting for a key does not keep a processor busy.
  static constexpr int FreeEmptyPolls = 100;
  static constexpr int IdleWaitMilliseconds = 10;

  // `fromTerminal`: `fd` is a terminal in raw mode, where a read that finds
  // nothing is no end of input.
  Keyboard(int fd, bool fromTerminal) : fd_(fd), fromTerminal_(fromTerminal) {}

  // A byte, sim::StandardInput::NothingWaiting, or EndOfInput once
  // redirected input is used up (or cannot be read at all).
  int next();

 private:
  int fd_;
  bool fromTerminal_;
  bool ended_ = false;
  int emptyPolls_ = 0;
};

}  // namespace terminal
