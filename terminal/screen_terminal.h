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

// Which descriptor a native command finds its terminal on: `controlling`,
// the descriptor /dev/tty was opened on, unless that open failed (-1): a
// process without a controlling terminal (under `setsid`, say) has no
// /dev/tty. Then the first of `output`, `input` and `error` that is a
// terminal; -1 when none is.
int ChooseTerminal(int controlling, int output, int input, int error);

// The user's terminal, on a descriptor of its own, described by the
// terminfo entry of $TERM and the locale's character set: the controlling
// terminal of the process, or, where it has none, the terminal that its
// standard output, input or error is (ChooseTerminal).
class UserTerminal : public ScreenTerminal {
 public:
  // A descriptor of its own on the terminal (above standard error,
  // close-on-exec, open for writing), or -1 when there is no terminal.
  static int Open();

  UserTerminal(int fd, CharacterSet characters);
  ~UserTerminal() override;
  UserTerminal(const UserTerminal&) = delete;
  UserTerminal& operator=(const UserTerminal&) = delete;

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
