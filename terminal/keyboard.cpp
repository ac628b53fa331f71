#include "terminal/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "terminal/cp437.h"

namespace terminal {

namespace {

constexpr uint8_t Escape = 0x1B;

struct KeySequence {
  const char* afterEscape;
  uint8_t scanCode;
};

// What xterm-like terminals send (both cursor-key modes), and the PC's scan codes.
constexpr KeySequence Sequences[] = {
    {"[A", 0x48}, {"OA", 0x48}, {"[B", 0x50}, {"OB", 0x50},    // up, down
    {"[C", 0x4D}, {"OC", 0x4D}, {"[D", 0x4B}, {"OD", 0x4B},    // right, left
    {"[H", 0x47}, {"OH", 0x47}, {"[1~", 0x47}, {"[7~", 0x47},  // home
    {"[F", 0x4F}, {"OF", 0x4F}, {"[4~", 0x4F}, {"[8~", 0x4F},  // end
    {"[2~", 0x52}, {"[3~", 0x53}, {"[5~", 0x49}, {"[6~", 0x51},  // insert, delete, page up, page down
    {"OP", 0x3B}, {"OQ", 0x3C}, {"OR", 0x3D}, {"OS", 0x3E},    // F1 to F4
    {"[11~", 0x3B}, {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E},
    {"[15~", 0x3F}, {"[17~", 0x40}, {"[18~", 0x41}, {"[19~", 0x42},  // F5 to F8
    {"[20~", 0x43}, {"[21~", 0x44}, {"[23~", 0x85}, {"[24~", 0x86},  // F9 to F12
};

}  // namespace

uint8_t ScanCodeOfSequence(const char* sequence) {
  for (const KeySequence& key : Sequences) {
    if (std::strcmp(key.afterEscape, sequence) == 0) return key.scanCode;
  }
  return 0;
}

uint8_t Cp437CodeOfCharacter(std::string_view utf8) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (Cp437ToUtf8(static_cast<uint8_t>(code)) == utf8) return static_cast<uint8_t>(code);
  }
  return 0;
}

int Keyboard::next() {
  if (!pending_.empty()) {
    uint8_t byte = pending_.front();
    pending_.pop_front();
    return byte;
  }
  int byte = readByte();
  if (byte < 0 || !fromTerminal_) return byte;
  if (isSignalKey(byte)) {
    raiseSignalOf(byte);
    return sim::StandardInput::NothingWaiting;
  }
  if (byte == Escape) {
    translateEscape();
    return next();
  }
  if (byte >= 0x80) {
    if (characters_ != CharacterSet::Utf8) return UnknownCharacter;
    return translateCharacter(static_cast<uint8_t>(byte));
  }
  return byte;
}

void Keyboard::raiseSignalOf(int key) {
  // Ended here, unless the signal is ignored: then the key is gone, as a
  // terminal that raises the signal itself takes the key away.
  raise(key == interruptKey_ ? SIGINT : SIGQUIT);
}

bool Keyboard::watchesSignalKeys() const {
  return fromTerminal_ && !ended_ && !hungUp_ && (interruptKey_ >= 0 || quitKey_ >= 0);
}

namespace {

uint64_t monotonicMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

}  // namespace

bool Keyboard::pause(uint64_t microseconds) {
  if (!watchesSignalKeys()) return false;
  uint64_t start = monotonicMicroseconds();
  uint64_t waited = 0;
  while (waited < microseconds) {
    pollfd wanted{fd_, POLLIN, 0};
    int ready = poll(&wanted, 1, static_cast<int>((microseconds - waited + 999) / 1000));
    // Its time is up; or a signal woke it early, as it would a sleep: one
    // more look at the clock.
    if (ready <= 0) return true;
    if (!takeTypeAhead(wanted.revents)) return false;
    waited = monotonicMicroseconds() - start;
  }
  return true;
}

// Reads what the terminal has; a signal key among it raises its signal there
// and then, the rest waits for the program. False when the terminal has hung up.
bool Keyboard::takeTypeAhead(short events) {
  unsigned char bytes[256];
  ssize_t got = (events & POLLIN) ? read(fd_, bytes, sizeof bytes) : 0;
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got < 0 || (got == 0 && (events & (POLLHUP | POLLERR | POLLNVAL)))) {
    hungUp_ = true;
    return false;
  }
  for (ssize_t i = 0; i < got; ++i) {
    if (isSignalKey(bytes[i])) {
      raiseSignalOf(bytes[i]);
    } else if (unread_.size() < TypeAheadLimit) {
      unread_.push_back(bytes[i]);
    }
  }
  return true;
}

// Reads what follows an ESC: "[" with parameters and a final byte, or "O" and
// one byte. A whole sequence is taken, known or not, so that none of it is
// left behind for the shell after the program ends; an unknown one is ESC. A
// control key (Ctrl-C, say) typed before the sequence is complete ends it
// and is a key of its own.
void Keyboard::translateEscape() {
  std::string sequence;
  int introducer = readSequenceByte();
  if (introducer == '[' || introducer == 'O') {
    sequence.push_back(static_cast<char>(introducer));
    for (int length = 0; length < 8; ++length) {
      int byte = readSequenceByte();
      if (byte < 0) break;
      if (byte < 0x20) {
        unread_.push_front(static_cast<uint8_t>(byte));
        pending_.push_back(Escape);
        return;
      }
      sequence.push_back(static_cast<char>(byte));
      bool parameter = (byte >= '0' && byte <= '9') || byte == ';';
      if (introducer == 'O' || !parameter) break;
    }
  } else if (introducer >= 0) {
    // ESC and then another key: both are keys of their own.
    pending_.push_back(Escape);
    unread_.push_front(static_cast<uint8_t>(introducer));
    return;
  }
  uint8_t scanCode = ScanCodeOfSequence(sequence.c_str());
  if (scanCode != 0) {
    pending_.push_back(0x00);
    pending_.push_back(scanCode);
  } else {
    pending_.push_back(Escape);
  }
}

// Takes the continuation bytes that the UTF-8 lead byte `lead` announces.
// A broken sequence (a stray continuation byte, a lead byte cut short) is
// one unknown character; the byte that cut it short is a key of its own.
uint8_t Keyboard::translateCharacter(uint8_t lead) {
  int continuations = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                      : lead >= 0xF0 && lead <= 0xF4                                   ? 3
                                                                                       : 0;
  if (continuations == 0) return UnknownCharacter;
  std::string character(1, static_cast<char>(lead));
  for (int i = 0; i < continuations; ++i) {
    int byte = readSequenceByte();
    if (byte < 0) return UnknownCharacter;
    if ((byte & 0xC0) != 0x80) {
      unread_.push_front(static_cast<uint8_t>(byte));
      return UnknownCharacter;
    }
    character.push_back(static_cast<char>(byte));
  }
  uint8_t code = Cp437CodeOfCharacter(character);
  return code != 0 ? code : UnknownCharacter;
}

int Keyboard::readSequenceByte() {
  if (!unread_.empty()) {
    uint8_t byte = unread_.front();
    unread_.pop_front();
    return byte;
  }
  pollfd wanted{fd_, POLLIN, 0};
  if (poll(&wanted, 1, SequenceWaitMilliseconds) <= 0 || !(wanted.revents & POLLIN)) return -1;
  unsigned char byte;
  return read(fd_, &byte, 1) == 1 ? byte : -1;
}

int Keyboard::readByte() {
  if (!unread_.empty()) {
    uint8_t byte = unread_.front();
    unread_.pop_front();
    return byte;
  }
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
