// The built dosrun as a process that the test watches while it runs: started
// without waiting for it, its children found in /proc, its output read and
// its end waited for with a bound.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/command_run.h"

namespace processes {

// Starts `program` with its standard streams on /dev/null; `inChild` runs in
// the child just before the program starts.
inline pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                   const std::function<void()>& inChild = {}) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (inChild) inChild();
    command_run::Exec(program, arguments);
  }
  return pid;
}

// A process as /proc/PID/stat shows it: its parent, its state letter and
// when it started (which tells it from a later process of the same number).
struct ProcessState {
  pid_t parent = 0;
  char state = '?';
  unsigned long long started = 0;
};

inline std::optional<ProcessState> StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The name is in parentheses and may hold anything: the fields follow the last ')'.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  ProcessState s;
  fields >> s.state >> s.parent;
  std::string skipped;
  for (int field = 5; field < 22; ++field) fields >> skipped;
  fields >> s.started;
  return s;
}

inline std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return children;
  while (dirent* entry = ::readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::optional<ProcessState> s = StateOf(pid);
    if (s && s->parent == parent) children.push_back(pid);
  }
  ::closedir(proc);
  return children;
}

// The process that was `pid` when it had `state` has ended: it is gone, or a
// zombie nobody has reaped yet, or its number is another's now.
inline bool Ended(pid_t pid, const ProcessState& state) {
  std::optional<ProcessState> now = StateOf(pid);
  return !now || now->state == 'Z' || now->started != state.started;
}

// Checks `done` every few milliseconds until it holds or `within` has passed.
inline bool Eventually(std::chrono::milliseconds within, const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Reads `fd` until `count` bytes have come, it ends, or `within` has passed;
// what came.
inline std::string ReadWithin(int fd, size_t count, std::chrono::milliseconds within) {
  auto until = std::chrono::steady_clock::now() + within;
  std::string bytes;
  while (bytes.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// Waits for `pid` at most `within`; its status, or nothing (it is then killed).
inline std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds within) {
  int status = 0;
  if (Eventually(within, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) return status;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

}  // namespace processes
