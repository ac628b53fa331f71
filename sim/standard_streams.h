// Standard input and standard output as a simulated DOS sees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace sim {

// Thrown by a poll for a key when the program waits for one that nobody
// types (see StandardInput::PatienceInPolls): the only way a service gives
// up on a program.
class UnansweredKeyWait : public std::runtime_error {
 public:
  UnansweredKeyWait() : std::runtime_error("the program waits for a key that nobody types") {}
};

class StandardOutput {
 public:
  enum class Target : uint8_t { Console, Redirected };

  // Output goes to a file instead of the screen.
  void redirect() { target_ = Target::Redirected; }
  // Output goes to the screen again (a front end that takes the screen over).
  void toConsole() { target_ = Target::Console; }
  // The handle was closed: every write fails with carry set and AX = 6.
  void closeHandle() { closed_ = true; }
  // A full disk: only `bytes` more bytes are accepted in all; later writes come up short.
  void limitTo(size_t bytes) { room_ = bytes; }
  // Accepted bytes are also handed to `sink` (a native command passes them on).
  void connect(std::function<void(const char*, size_t)> sink) { sink_ = std::move(sink); }
  // Keeps at most `bytes` of what is accepted; the rest still goes to the sink.
  void keepAtMost(size_t bytes) { keep_ = bytes; }
  // Accepted bytes that were not kept.
  size_t dropped() const { return dropped_; }

  Target target() const { return target_; }
  bool closed() const { return closed_; }
  // Every byte accepted so far (up to the limit of keepAtMost).
  const std::string& bytes() const { return bytes_; }

  // Takes what a write of `data` can place; returns how many bytes were accepted.
  size_t accept(const char* data, size_t length);

 private:
  Target target_ = Target::Console;
  bool closed_ = false;
  std::optional<size_t> room_;
  size_t keep_ = SIZE_MAX;
  size_t dropped_ = 0;
  std::string bytes_;
  std::function<void(const char*, size_t)> sink_;
};

class StandardInput {
 public:
  // What a source of bytes answers when asked for the next one.
  static constexpr int NothingWaiting = -1;
  static constexpr int EndOfInput = -2;

  // Keys typed on the keyboard, in order.
  void typeKey(uint8_t character);
  void typeExtendedKey(uint8_t scanCode);  // arrives as 00h and then the scan code
  void typeText(const std::string& text);
  // The keys typed so far show up only after this many polls that find nothing.
  void holdKeysFor(uint32_t polls) { held_ = polls; }

  // Input redirected from a file holding `bytes`.
  void redirect(std::string bytes);
  // Input read from a callback that answers a byte, NothingWaiting or EndOfInput.
  void connect(std::function<int()> source);

  // What DOS function 06h with DL = FFh finds: a byte, or nothing waiting.
  std::optional<uint8_t> poll();

  size_t consumed() const { return consumed_; }
  size_t waiting() const { return queue_.size(); }

  // The program did something else the machine sees (output, another
  // interrupt, a tick or port read, a write to low or video memory): its
  // polls since are no longer a wait that nobody can answer.
  void programActed() { unanswerablePolls_ = 0; }

  // Polls in a row, with nothing else in between, that find nothing and can
  // never find anything (no keys left, nothing held, no source connected;
  // or redirected input at its end): past this many the machine decides that
  // the program waits for a key that nobody types, and throws.
  static constexpr uint32_t PatienceInPolls = 300;

 private:
  std::deque<uint8_t> queue_;
  bool redirected_ = false;
  uint32_t held_ = 0;
  size_t consumed_ = 0;
  uint32_t unanswerablePolls_ = 0;
  std::function<int()> source_;
};

}  // namespace sim
