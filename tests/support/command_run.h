// Runs a built command as a subprocess: standard input from /dev/null,
// standard output and standard error into pipes, read to their ends.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace command_run {

struct CommandRun {
  bool exited = false;
  int exitCode = -1;
  int signal = 0;  // the signal that ended it, when one did
  std::string output;
  std::string errors;
};

inline std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

// In a child process: becomes `program` with `arguments`, or ends with 127.
[[noreturn]] inline void Exec(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// `inChild` runs in the child once its descriptors are set, just before the
// program starts: to give it another terminal, session or standard output.
inline CommandRun RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                             const std::function<void()>& inChild = {}) {
  CommandRun run;
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    if (inChild) inChild();
    Exec(program, arguments);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Small outputs: reading one pipe to its end before the other cannot block the child.
  run.output = ReadAll(out[0]);
  run.errors = ReadAll(err[0]);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.exited = WIFEXITED(status);
  run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run;
}

}  // namespace command_run
