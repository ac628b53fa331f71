// Which terminal a native command finds: /dev/tty, else the first of standard
// output, input and error that is a terminal. The fixtures are real
// descriptors: pseudo-terminals (posix_openpt) and pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

#include "terminal/character_set.h"
#include "terminal/screen_terminal.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

// A pseudo-terminal, its master kept open so that its terminal stays there.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("posix_openpt");
    name_ = ptsname(master_);
    terminal_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
    if (terminal_ < 0) throw std::runtime_error("open " + name_);
  }
  ~PseudoTerminal() {
    close(terminal_);
    close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int fd() const { return terminal_; }
  // Another descriptor on the terminal, opened by its name with `flags`.
  int openAgain(int flags) const { return open(name_.c_str(), flags | O_NOCTTY); }
  dev_t device() const {
    struct stat info {};
    fstat(terminal_, &info);
    return info.st_rdev;
  }

 private:
  int master_ = -1;
  int terminal_ = -1;
  std::string name_;
};

class Pipe {
 public:
  Pipe() {
    if (pipe(ends_.data()) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    close(ends_[0]);
    close(ends_[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int readEnd() const { return ends_[0]; }
  int writeEnd() const { return ends_[1]; }

 private:
  std::array<int, 2> ends_{};
};

// What a standard stream is in a case.
enum class Stream {
  Pipe,
  Closed,
  ControllingTerminal,  // the terminal /dev/tty stands for
  OwnTerminal,          // a terminal of its own, no other stream's
  OwnTerminalReadOnly,  // the same, opened for reading only
};

enum class Found { ControllingTerminal, Output, Input, Error, None };

struct ChoiceCase {
  const char* name;
  bool devTtyOpens;  // else the process has no controlling terminal
  Stream output, input, error;
  Found found;
  bool outputIsTheTerminal;  // isSameTerminal(standard output)
};

const ChoiceCase ChoiceCases[] = {
    {"DevTtyWithEveryStreamOnIt", true, Stream::ControllingTerminal, Stream::ControllingTerminal,
     Stream::ControllingTerminal, Found::ControllingTerminal, true},
    {"DevTtyBeforeTheStreamsTerminals", true, Stream::OwnTerminal, Stream::OwnTerminal, Stream::OwnTerminal,
     Found::ControllingTerminal, false},
    {"DevTtyWithOutputRedirected", true, Stream::Pipe, Stream::ControllingTerminal, Stream::ControllingTerminal,
     Found::ControllingTerminal, false},
    {"OutputWithoutDevTty", false, Stream::OwnTerminal, Stream::OwnTerminal, Stream::OwnTerminal, Found::Output,
     true},
    {"InputWhenOutputIsAPipe", false, Stream::Pipe, Stream::OwnTerminal, Stream::OwnTerminal, Found::Input, false},
    {"InputWhenOutputIsClosed", false, Stream::Closed, Stream::OwnTerminal, Stream::OwnTerminal, Found::Input, false},
    {"InputOpenForReadingOnly", false, Stream::Pipe, Stream::OwnTerminalReadOnly, Stream::Pipe, Found::Input, false},
    {"ErrorAlone", false, Stream::Pipe, Stream::Pipe, Stream::OwnTerminal, Found::Error, false},
    {"NoTerminalAmongPipes", false, Stream::Pipe, Stream::Pipe, Stream::Pipe, Found::None, false},
    {"NoTerminalAllClosed", false, Stream::Closed, Stream::Closed, Stream::Closed, Found::None, false},
};

// The descriptors of a case, each stream on its own fixture.
class Streams {
 public:
  explicit Streams(const ChoiceCase& c) {
    fds_ = {make(c.output, 0, true), make(c.input, 1, false), make(c.error, 2, true)};
  }
  ~Streams() {
    for (int fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;

  int fd(int stream) const { return fds_[stream]; }  // -1: closed
  const PseudoTerminal& controlling() const { return controlling_; }
  const PseudoTerminal& own(int stream) const { return own_[stream]; }

 private:
  int make(Stream kind, int stream, bool writes) {
    switch (kind) {
      case Stream::Pipe: return dup(writes ? pipe_.writeEnd() : pipe_.readEnd());
      case Stream::Closed: return -1;
      case Stream::ControllingTerminal: return controlling_.openAgain(O_RDWR);
      case Stream::OwnTerminal: return own_[stream].openAgain(O_RDWR);
      case Stream::OwnTerminalReadOnly: return own_[stream].openAgain(O_RDONLY);
    }
    return -1;
  }

  PseudoTerminal controlling_;
  std::array<PseudoTerminal, 3> own_;  // output, input, error
  Pipe pipe_;
  std::array<int, 3> fds_{};
};

class TerminalChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(TerminalChoice, TakesDevTtyElseOutputElseInputElseError) {
  const ChoiceCase& c = GetParam();
  Streams streams(c);
  // A closed stream is a descriptor number that names nothing.
  Pipe closed;
  int closedFd = dup(closed.readEnd());
  close(closedFd);
  auto fd = [&](int stream) { return streams.fd(stream) >= 0 ? streams.fd(stream) : closedFd; };
  int controlling = c.devTtyOpens ? streams.controlling().fd() : -1;
  int expected = c.found == Found::ControllingTerminal ? controlling
                 : c.found == Found::Output            ? fd(0)
                 : c.found == Found::Input             ? fd(1)
                 : c.found == Found::Error             ? fd(2)
                                                       : -1;
  EXPECT_EQ(terminal::ChooseTerminal(controlling, fd(0), fd(1), fd(2)), expected);
}

// The same in a process of its own: a new session, which has no controlling
// terminal (as under `setsid`) unless the case gives it one, its standard
// streams those of the case. It reports what UserTerminal::Open found.
struct Report {
  char found = '?';  // c, o, i, e (the terminal of that stream), n: none, x: another
  bool aboveStandardStreams = false;
  bool closedOnExec = false;
  bool writable = false;
  bool outputIsTheTerminal = false;
};

Report openInANewSession(const ChoiceCase& c, Streams& streams) {
  Pipe answer;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (c.devTtyOpens) ioctl(streams.controlling().fd(), TIOCSCTTY, 0);
    for (int stream = 0; stream < 3; ++stream) {
      int target = stream == 0 ? STDOUT_FILENO : stream == 1 ? STDIN_FILENO : STDERR_FILENO;
      if (streams.fd(stream) >= 0) dup2(streams.fd(stream), target);
      else close(target);
    }
    Report report;
    int fd = terminal::UserTerminal::Open();
    if (fd < 0) {
      report.found = 'n';
    } else {
      struct stat info {}, devTty {};
      fstat(fd, &info);
      bool isDevTty = stat("/dev/tty", &devTty) == 0 && info.st_rdev == devTty.st_rdev;
      report.found = isDevTty                                      ? 'c'
                     : info.st_rdev == streams.own(0).device()     ? 'o'
                     : info.st_rdev == streams.own(1).device()     ? 'i'
                     : info.st_rdev == streams.own(2).device()     ? 'e'
                                                                   : 'x';
      report.aboveStandardStreams = fd > STDERR_FILENO;
      report.closedOnExec = (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
      report.writable = (fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
      terminal::UserTerminal found(fd, terminal::CharacterSet::Ascii);
      report.outputIsTheTerminal = found.isSameTerminal(STDOUT_FILENO);
    }
    ssize_t written = write(answer.writeEnd(), &report, sizeof report);
    _exit(written == sizeof report ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Report report;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || read(answer.readEnd(), &report, sizeof report) != sizeof report) {
    ADD_FAILURE() << "the process of the case did not report";
  }
  return report;
}

TEST_P(TerminalChoice, IsWhatANewSessionOpens) {
  const ChoiceCase& c = GetParam();
  Streams streams(c);
  Report report = openInANewSession(c, streams);
  const char expected = "coien"[static_cast<int>(c.found)];
  EXPECT_EQ(report.found, expected);
  if (c.found == Found::None) return;
  EXPECT_TRUE(report.aboveStandardStreams);
  EXPECT_TRUE(report.closedOnExec);
  EXPECT_TRUE(report.writable);
  EXPECT_EQ(report.outputIsTheTerminal, c.outputIsTheTerminal);
}

INSTANTIATE_TEST_SUITE_P(Streams, TerminalChoice, ::testing::ValuesIn(ChoiceCases), CaseName<ChoiceCase>);

}  // namespace
