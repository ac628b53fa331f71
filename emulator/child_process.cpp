#include "emulator/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "unix/write_all.h"

namespace emulator {

namespace {

// The end signal that came while this process waited for a child.
volatile sig_atomic_t endSignalCame = 0;

void onEndSignal(int signal) { endSignalCame = signal; }

// While a child runs, the end signals are blocked except in the wait for it,
// where a handler takes them (those that this process did not find
// ignored), so that the child is ended and reaped before this process ends.
class EndSignalWatch {
 public:
  EndSignalWatch() {
    sigset_t ends;
    sigemptyset(&ends);
    for (int signal : EndSignals) sigaddset(&ends, signal);
    sigprocmask(SIG_BLOCK, &ends, &previousMask_);
    waitMask_ = previousMask_;
    for (int signal : EndSignals) sigdelset(&waitMask_, signal);
    endSignalCame = 0;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    action.sa_mask = ends;
    for (size_t i = 0; i < std::size(EndSignals); ++i) {
      sigaction(EndSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) sigaction(EndSignals[i], &action, nullptr);
    }
  }
  ~EndSignalWatch() {
    restoreActions();
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  EndSignalWatch(const EndSignalWatch&) = delete;
  EndSignalWatch& operator=(const EndSignalWatch&) = delete;

  // In the child: the actions as they were, the end signals not blocked.
  void leaveToChild() {
    restoreActions();
    sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
  }
  const sigset_t* waitMask() const { return &waitMask_; }

  // An end signal that came in the wait, or that is waiting now (taken).
  int came() const {
    if (endSignalCame != 0) return endSignalCame;
    sigset_t pending;
    sigpending(&pending);
    for (int signal : EndSignals) {
      if (!sigismember(&pending, signal)) continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      timespec now{0, 0};
      if (sigtimedwait(&one, nullptr, &now) == signal) return signal;
    }
    return 0;
  }

 private:
  void restoreActions() {
    for (size_t i = 0; i < std::size(EndSignals); ++i) sigaction(EndSignals[i], &previous_[i], nullptr);
  }

  sigset_t previousMask_, waitMask_;
  struct sigaction previous_[std::size(EndSignals)];
};

// Started with SIGCHLD ignored (as some supervisors start their commands),
// this process would have its children reaped by the kernel, and waitpid
// no status of theirs to give: while a child runs, SIGCHLD has its default
// action.
class ChildStatusKept {
 public:
  ChildStatusKept() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGCHLD, &standard, &previous_);
  }
  ~ChildStatusKept() { sigaction(SIGCHLD, &previous_, nullptr); }
  ChildStatusKept(const ChildStatusKept&) = delete;
  ChildStatusKept& operator=(const ChildStatusKept&) = delete;

 private:
  struct sigaction previous_;
};

// No core file of the child, whatever ends it: a crash of the CPU library
// ends it as it is meant to, and a core of the whole emulated machine would
// be a gigabyte for each. The first thing the child does, so that nothing of
// it runs, or faults, while it could still make one.
void makeNoCoreFile() {
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

[[noreturn]] void beChild(pid_t parent, EndSignalWatch& watch, int messageFd, int saidFd, const ChildWork& work) {
  // Ended with the parent, whatever ends it; and if it has already ended,
  // before this could be set, at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  watch.leaveToChild();
  int standardOutput = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  dup2(saidFd, STDOUT_FILENO);
  dup2(saidFd, STDERR_FILENO);
  close(saidFd);
  std::string message = work(standardOutput);
  // A message cut short is the parent's to find: it is then incomplete.
  static_cast<void>(unix_command::WriteAll(messageFd, message));
  close(messageFd);
  std::fflush(nullptr);
  std::exit(0);
}

std::optional<timespec> timeLeft(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now());
  if (left.count() < 0) left = std::chrono::nanoseconds(0);
  return timespec{static_cast<time_t>(left.count() / 1'000'000'000), static_cast<long>(left.count() % 1'000'000'000)};
}

// Reads what the child sends and says until it closes both, its time is up
// or an end signal comes.
void collect(ChildEnd& end, int messageFd, int saidFd, std::chrono::milliseconds deadline,
             const EndSignalWatch& watch) {
  auto until = std::chrono::steady_clock::now() + deadline;
  pollfd fds[2] = {{messageFd, POLLIN, 0}, {saidFd, POLLIN, 0}};
  std::string* into[2] = {&end.message, &end.said};
  int open = 2;
  while (open > 0) {
    std::optional<timespec> left;
    if (deadline.count() > 0) left = timeLeft(until);
    int ready = ppoll(fds, 2, left ? &*left : nullptr, watch.waitMask());
    if (ready < 0) {
      if (errno != EINTR) break;
      if ((end.endSignal = watch.came()) != 0) return;
      continue;
    }
    if (ready == 0) {
      end.pastDeadline = true;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        if (i == 0 && n == 0) end.messageClosed = true;
        continue;
      }
      size_t room = i == 1 ? SaidBytes - end.said.size() : static_cast<size_t>(n);
      into[i]->append(buffer, std::min(room, static_cast<size_t>(n)));
    }
  }
}

}  // namespace

base::Result<ChildEnd> RunInChild(std::chrono::milliseconds deadline, const ChildWork& work) {
  std::fflush(stdout);
  std::fflush(stderr);
  int message[2], said[2];
  if (pipe2(message, O_CLOEXEC) != 0) return base::Failure{std::strerror(errno)};
  if (pipe2(said, O_CLOEXEC) != 0) {
    int error = errno;
    close(message[0]);
    close(message[1]);
    return base::Failure{std::strerror(error)};
  }
  ChildStatusKept statusKept;
  EndSignalWatch watch;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    makeNoCoreFile();
    close(message[0]);
    close(said[0]);
    beChild(parent, watch, message[1], said[1], work);
  }
  int forkError = errno;
  close(message[1]);
  close(said[1]);
  if (pid < 0) {
    close(message[0]);
    close(said[0]);
    return base::Failure{std::strerror(forkError)};
  }
  ChildEnd end;
  collect(end, message[0], said[0], deadline, watch);
  close(message[0]);
  close(said[0]);
  if (end.pastDeadline || end.endSignal) kill(pid, SIGKILL);
  while (waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
  }
  if (end.endSignal == 0) end.endSignal = watch.came();
  return end;
}

bool EndedCleanly(const ChildEnd& end) {
  return !end.pastDeadline && end.endSignal == 0 && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

std::string SignalName(int signal) {
  const char* name = strsignal(signal);
  return std::to_string(signal) + (name ? std::string(", ") + name : std::string());
}

}  // namespace emulator
