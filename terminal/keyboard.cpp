#include "terminal/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace terminal {

int Keyboard::next() {
  if (ended_) return sim::StandardInput::EndOfInput;
  pollfd wanted{fd_, POLLIN, 0};
  int timeout = emptyPolls_ >= FreeEmptyPolls ? IdleWaitMilliseconds : 0;
  int ready = poll(&wanted, 1, timeout);
  if (ready < 0 && errno == EINTR) return sim::StandardInput::NothingWaiting;
  if (ready < 0 || (wanted.revents & POLLNVAL)) {
    ended_ = true;  // no standard input at all
    return sim::StandardInput::EndOfInput;
  }
  if (ready == 0) {
    if (emptyPolls_ < FreeEmptyPolls) ++emptyPolls_;
    return sim::StandardInput::NothingWaiting;
  }
  unsigned char byte;
  ssize_t got = read(fd_, &byte, 1);
  if (got == 1) {
    emptyPolls_ = 0;
    return byte;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return sim::StandardInput::NothingWaiting;
  if (fromTerminal_ && got == 0 && !(wanted.revents & POLLHUP)) {
    // A raw terminal can answer 0 bytes when nothing is there after all.
    if (emptyPolls_ < FreeEmptyPolls) ++emptyPolls_;
    return sim::StandardInput::NothingWaiting;
  }
  // The end of redirected input, or a terminal that hung up.
  ended_ = true;
  return sim::StandardInput::EndOfInput;
}

}  // namespace terminal
