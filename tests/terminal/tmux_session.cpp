#include "tests/terminal/tmux_session.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace terminal_test {

namespace {

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A format, quoted for sh, with which printf writes `bytes`.
std::string printfFormat(const std::string& bytes) {
  std::string out = "'";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'' && c != '%') {
      out += static_cast<char>(c);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
  }
  return out + "'";
}

}  // namespace

Finished RunProgram(const std::vector<std::string>& argv, bool newSession) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  // In a session of its own, with no terminal at all: standard error is not
  // the terminal that runs the tests either.
  if (newSession) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (newSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeFds[1]);
  Finished finished;
  if (failed != 0) {
    close(pipeFds[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) finished.output.append(buffer, got);
  close(pipeFds[0]);
  waitpid(pid, &finished.status, 0);
  return finished;
}

Finished RunOnPseudoTerminal(const std::vector<std::string>& argv, const char* term, const char* locale) {
  int master, slave;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable; ++variable) {
    std::string text = *variable;
    if (text.rfind("TERM=", 0) != 0 && text.rfind("LC_ALL=", 0) != 0) variables.push_back(text);
  }
  if (term) variables.push_back(std::string("TERM=") + term);
  variables.push_back(std::string("LC_ALL=") + locale);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    close(master);
    if (slave > 2) close(slave);
    execve(args[0], args.data(), environment.data());
    _exit(127);
  }
  close(slave);
  Finished finished;
  char buffer[4096];
  ssize_t got;
  // Until the command has gone and its terminal has nothing more (EIO).
  while ((got = ::read(master, buffer, sizeof buffer)) > 0) finished.output.append(buffer, got);
  close(master);
  waitpid(pid, &finished.status, 0);
  return finished;
}

std::vector<std::vector<Cell>> ParseCapture(const std::string& capture) {
  std::vector<std::vector<Cell>> rows(1);
  int foreground = -1, background = -1;
  for (size_t i = 0; i < capture.size();) {
    unsigned char c = capture[i];
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') {
        std::stringstream params(capture.substr(i + 2, end - i - 2));
        std::string item;
        bool any = false;
        while (std::getline(params, item, ';')) {
          any = true;
          int code = item.empty() ? 0 : std::atoi(item.c_str());
          if (code == 0) foreground = background = -1;
          else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) foreground = code;
          else if (code == 39) foreground = -1;
          else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) background = code;
          else if (code == 49) background = -1;
        }
        if (!any) foreground = background = -1;
      }
      i = end + 1;
    } else {
      size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      rows.back().push_back(Cell{capture.substr(i, length), foreground, background});
      i += length;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

TmuxSession::TmuxSession(int columns, int rows, const std::string& script) {
  static std::atomic<int> counter{0};
  std::string name = "term-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  socket_ = name;
  const char* temporary = std::getenv("TMPDIR");
  std::string base = temporary && *temporary ? temporary : "/tmp";
  std::string pattern = base + "/" + name + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp");
  folder_ = buffer.data();

  std::ofstream config(path("tmux.conf"));
  config << "set -g status off\n"
         << "set -g default-shell /bin/sh\n"
         << "set -g monitor-bell on\n"
         << "set -g bell-action any\n"
         << "set-hook -g alert-bell 'run-shell \"printf x >> " << path("alerts") << "\"'\n";
  config.close();
  unsetenv("TMUX");
  // The script waits for `go`, so that the pane's stream is watched from its first byte.
  std::string wrapped = "D=" + quoted(folder_) + "; export D; LC_ALL=C.UTF-8; export LC_ALL; trap : INT QUIT; " +
                        "while [ ! -e \"$D/go\" ]; do sleep 0.02; done; " + script + "; printf " +
                        printfFormat(EndMark) + "; exec sleep 600";
  tmux({"-f", path("tmux.conf"), "new-session", "-d", "-s", "t", "-x", std::to_string(columns), "-y",
        std::to_string(rows), wrapped});
}

TmuxSession::~TmuxSession() {
  RunProgram({"tmux", "-L", socket_, "kill-server"});
  RunProgram({"rm", "-rf", folder_});
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Finished finished = RunProgram(argv);
  if (!WIFEXITED(finished.status) || WEXITSTATUS(finished.status) != 0) {
    throw std::runtime_error("tmux " + arguments.at(0) + " failed");
  }
  return finished.output;
}

void TmuxSession::start() {
  tmux({"pipe-pane", "-O", "-t", "t",
        quoted(BELL_TIMES_PATH) + " " + quoted(path("done")) + " > " + quoted(path("bell_times"))});
  std::ofstream(path("go")).close();
}

std::string TmuxSession::capture(bool escapes, bool trailingBlanks) {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-t", "t"};
  if (escapes) arguments.push_back("-e");
  if (trailingBlanks) arguments.push_back("-N");
  return tmux(arguments);
}

std::vector<std::string> TmuxSession::lines() {
  std::vector<std::string> rows;
  std::stringstream text(capture());
  std::string line;
  while (std::getline(text, line)) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

int TmuxSession::cursorRow() { return std::stoi(tmux({"display-message", "-p", "-t", "t", "#{cursor_y}"})); }
int TmuxSession::cursorColumn() { return std::stoi(tmux({"display-message", "-p", "-t", "t", "#{cursor_x}"})); }

std::string TmuxSession::paneTty() {
  std::string tty = tmux({"display-message", "-p", "-t", "t", "#{pane_tty}"});
  while (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return tty;
}

int TmuxSession::panePid() { return std::stoi(tmux({"display-message", "-p", "-t", "t", "#{pane_pid}"})); }

bool TmuxSession::exists(const std::string& name) const {
  struct stat info;
  return stat(path(name).c_str(), &info) == 0;
}

std::string TmuxSession::read(const std::string& name) const {
  std::ifstream file(path(name), std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

bool TmuxSession::waitForFile(const std::string& name, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!exists(name)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (capture().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int TmuxSession::alertsReported() const { return static_cast<int>(read("alerts").size()); }

std::vector<double> TmuxSession::bellTimes() const {
  std::vector<double> times;
  std::stringstream text(read("bell_times"));
  double time;
  while (text >> time) times.push_back(time);
  return times;
}

}  // namespace terminal_test
