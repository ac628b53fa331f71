// The terminal that a native command's screen and bell appear on.
#pragma once

#include <string_view>

#include "terminal/terminal_controls.h"
#include "terminal/terminal_size.h"

namespace terminal {

class ScreenTerminal {
 public:
  virtual ~ScreenTerminal() = default;
  // Escape sequences, text and bells, in order.
  virtual void send(std::string_view bytes) = 0;
  virtual TerminalSize size() = 0;
  // What to send it for the screen and the bell.
  virtual const TerminalControls& controls() const = 0;
  // The screen starts drawing on the terminal and owns its picture from now on.
  virtual void claim() {}
};

// The controlling terminal of the process, opened on its own descriptor, and
// described by the terminfo entry of $TERM and the locale's character set.
class ControllingTerminal : public ScreenTerminal {
 public:
  // The controlling terminal, or -1 when the process has none.
  static int Open();

  ControllingTerminal(int fd, CharacterSet characters);
  ~ControllingTerminal() override;
  ControllingTerminal(const ControllingTerminal&) = delete;
  ControllingTerminal& operator=(const ControllingTerminal&) = delete;

  int fd() const { return fd_; }
  // Whether `otherFd` is this same terminal (standard output, say).
  bool isSameTerminal(int otherFd) const;

  void send(std::string_view bytes) override;
  TerminalSize size() override;
  const TerminalControls& controls() const override { return controls_; }
  void claim() override;

 private:
  int fd_;
  TerminalControls controls_;
};

}  // namespace terminal
