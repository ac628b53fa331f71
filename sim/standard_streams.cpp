#include "sim/standard_streams.h"

#include "platform/pc.h"

namespace sim {

size_t StandardOutput::accept(const char* data, size_t length) {
  size_t accepted = length;
  if (room_) {
    accepted = length < *room_ ? length : *room_;
    *room_ -= accepted;
  }
  size_t room = bytes_.size() < keep_ ? keep_ - bytes_.size() : 0;
  size_t kept = accepted < room ? accepted : room;
  bytes_.append(data, kept);
  dropped_ += accepted - kept;
  if (sink_ && accepted > 0) sink_(data, accepted);
  return accepted;
}

void StandardInput::typeKey(uint8_t character) { queue_.push_back(character); }

void StandardInput::typeExtendedKey(uint8_t scanCode) {
  queue_.push_back(0x00);
  queue_.push_back(scanCode);
}

void StandardInput::typeText(const std::string& text) {
  for (char c : text) typeKey(static_cast<uint8_t>(c));
}

void StandardInput::redirect(std::string bytes) {
  redirected_ = true;
  queue_.assign(bytes.begin(), bytes.end());
}

void StandardInput::connect(std::function<int()> source) { source_ = std::move(source); }

std::optional<uint8_t> StandardInput::poll() {
  if (source_) {
    int next = source_();
    if (next == EndOfInput) return EndOfFile;
    if (next == NothingWaiting) return std::nullopt;
    ++consumed_;
    return static_cast<uint8_t>(next);
  }
  if (held_ > 0) {
    --held_;
    return std::nullopt;
  }
  if (queue_.empty()) {
    if (++unanswerablePolls_ > PatienceInPolls) {
      throw UnansweredKeyWait();
    }
    // Redirected input at its end answers an end-of-file byte, so that a
    // wait for a key ends instead of hanging.
    if (redirected_) return EndOfFile;
    return std::nullopt;
  }
  unanswerablePolls_ = 0;
  uint8_t next = queue_.front();
  queue_.pop_front();
  ++consumed_;
  return next;
}

}  // namespace sim
