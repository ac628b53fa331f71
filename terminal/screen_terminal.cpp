#include "terminal/screen_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/terminal_modes.h"
#include "unix/write_all.h"

namespace terminal {

int ControllingTerminal::Open() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fd <= STDERR_FILENO) {
    // Standard output (or input) was closed and would now name the terminal;
    // keep that number free so a closed handle stays closed.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    fd = moved;
  }
  return fd;
}

ControllingTerminal::ControllingTerminal(int fd, CharacterSet characters)
    : fd_(fd), controls_(LoadTerminfo(nullptr, fd), characters) {}

ControllingTerminal::~ControllingTerminal() {
  if (fd_ >= 0) close(fd_);
}

bool ControllingTerminal::isSameTerminal(int otherFd) const {
  // The descriptor opened on /dev/tty has the device number of /dev/tty, not
  // of the terminal it stands for, so devices cannot be compared. A terminal
  // is the controlling terminal of one session at most, and a session has one
  // at most: two descriptors that name the same session's controlling
  // terminal name the same terminal.
  if (!isatty(otherFd)) return false;
  pid_t ours = tcgetsid(fd_);
  return ours != -1 && tcgetsid(otherFd) == ours;
}

// A terminal gone away takes nothing more.
void ControllingTerminal::send(std::string_view bytes) { unix_command::WriteAll(fd_, bytes); }

TerminalSize ControllingTerminal::size() {
  winsize window{};
  if (ioctl(fd_, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 || window.ws_col == 0) {
    return TerminalSize{};
  }
  return TerminalSize{window.ws_row, window.ws_col};
}

void ControllingTerminal::claim() { SetScreenTerminal(fd_, controls_.reset()); }

}  // namespace terminal
