#include "terminal/screen_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/terminal_modes.h"
#include "unix/write_all.h"

namespace terminal {

namespace {

// `fd` moved above the standard streams, where one of them closed would
// otherwise be given its number: a closed handle stays closed.
int aboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

// A descriptor of the command's own on the terminal that the standard stream
// `fd` is: a copy of it, unless it is open for reading only (standard input
// as `< /dev/pts/3`, say), since the screen is written; then the terminal is
// opened afresh by its name, without becoming the controlling terminal of a
// session leader (which a command under `setsid` is).
int ownDescriptorOn(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags == -1) return -1;
  if ((flags & O_ACCMODE) != O_RDONLY) return fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const char* name = ttyname(fd);
  return name ? aboveStandardStreams(open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC)) : -1;
}

}  // namespace

int ChooseTerminal(int controlling, int output, int input, int error) {
  if (controlling >= 0) return controlling;
  for (int fd : {output, input, error}) {
    if (isatty(fd)) return fd;
  }
  return -1;
}

int UserTerminal::Open() {
  int controlling = aboveStandardStreams(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  int chosen = ChooseTerminal(controlling, STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO);
  if (chosen < 0 || chosen == controlling) return chosen;
  return ownDescriptorOn(chosen);
}

UserTerminal::UserTerminal(int fd, CharacterSet characters)
    : fd_(fd), controls_(LoadTerminfo(nullptr, fd), characters) {}

UserTerminal::~UserTerminal() {
  if (fd_ >= 0) close(fd_);
}

bool UserTerminal::isSameTerminal(int otherFd) const {
  if (!isatty(otherFd)) return false;
  // Found on a standard stream, the descriptor names the terminal's own
  // device, and the same device is the same terminal.
  struct stat device {}, otherDevice {};
  if (fstat(fd_, &device) == 0 && fstat(otherFd, &otherDevice) == 0 && device.st_rdev == otherDevice.st_rdev) {
    return true;
  }
  // Opened on /dev/tty, though, it has the device number of /dev/tty, not of
  // the terminal it stands for, which cannot be compared so. A terminal
  // is the controlling terminal of one session at most, and a session has one
  // at most: two descriptors that name the same session's controlling
  // terminal name the same terminal.
  pid_t ours = tcgetsid(fd_);
  return ours != -1 && tcgetsid(otherFd) == ours;
}

// A terminal gone away takes nothing more.
void UserTerminal::send(std::string_view bytes) { static_cast<void>(unix_command::WriteAll(fd_, bytes)); }

TerminalSize UserTerminal::size() {
  winsize window{};
  if (ioctl(fd_, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 || window.ws_col == 0) {
    return TerminalSize{};
  }
  return TerminalSize{window.ws_row, window.ws_col};
}

void UserTerminal::claim() {
  pid_t session = tcgetsid(fd_);
  SetScreenTerminal(fd_, controls_.reset(), session != -1 && session == getsid(0));
}

}  // namespace terminal
