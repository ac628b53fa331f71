// The keys of a native command: standard input, read one byte at a time
// without waiting for one to come.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "sim/standard_streams.h"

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
  // redirected input is used up (or cannot be read at all). On a terminal:
  // - the escape sequence of a cursor, editing or function key arrives as the
  //   key a PC keyboard gives: 00h and then its scan code;
  // - a character of several bytes (UTF-8) is one key: its code in the PC's
  //   character set (code page 437) where that set has it, é as 82h, £ as
  //   9Ch, else '?', as a conversion to that code page writes it (€, 😀);
  // - the keys given to raiseSignalsFor raise their signals instead.
  // Redirected input arrives byte for byte, as it is.
  int next();

  // For a terminal that does not raise the signals of its keys itself:
  // `interrupt` (-1 for none) raises SIGINT, `quit` SIGQUIT.
  void raiseSignalsFor(int interrupt, int quit) {
    interruptKey_ = interrupt;
    quitKey_ = quit;
  }

  // How long the rest of an escape sequence or of a character may take to
  // arrive after its first byte.
  static constexpr int SequenceWaitMilliseconds = 30;
  // The key of a character the PC's character set does not have.
  static constexpr uint8_t UnknownCharacter = '?';

 private:
  int readByte();
  int readSequenceByte();
  void translateEscape();
  uint8_t translateCharacter(uint8_t lead);

  int fd_;
  bool fromTerminal_;
  bool ended_ = false;
  int emptyPolls_ = 0;
  int interruptKey_ = -1;
  int quitKey_ = -1;
  std::deque<uint8_t> pending_;  // keys worked out, not yet taken
  std::deque<uint8_t> unread_;   // bytes read ahead, not yet worked out
};

// The code page 437 code of the character `utf8` (its whole UTF-8 sequence)
// among codes 80h to FFh, or 0 when the PC's character set has none. Codes
// below 80h are keys as typed: their pictures (01h is a smiling face) are
// what the screen shows for them, not what a key of that picture gives.
uint8_t Cp437CodeOfCharacter(std::string_view utf8);

// The scan code of the key a terminal's escape sequence stands for (the bytes
// after ESC), or 0 when it is none this knows.
uint8_t ScanCodeOfSequence(const char* sequence);

}  // namespace terminal
