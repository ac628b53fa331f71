// The keys of a native command: standard input, read one byte at a time
// without waiting for one to come.
#pragma once

#include <cstdint>
#include <deque>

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
  // redirected input is used up (or cannot be read at all). On a terminal, the
  // escape sequence of a cursor, editing or function key arrives as the key
  // a PC keyboard gives: 00h and then its scan code.
  int next();

  // How long the rest of an escape sequence may take to arrive after its ESC.
  static constexpr int SequenceWaitMilliseconds = 30;

 private:
  int readByte();
  int readSequenceByte();
  void translateEscape();

  int fd_;
  bool fromTerminal_;
  bool ended_ = false;
  int emptyPolls_ = 0;
  std::deque<uint8_t> pending_;
};

// The scan code of the key a terminal's escape sequence stands for (the bytes
// after ESC), or 0 when it is none this knows.
uint8_t ScanCodeOfSequence(const char* sequence);

}  // namespace terminal
