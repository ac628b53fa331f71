// Prints what `tinct red` costs the processor beside `clear` from the
// system's ncurses: user plus system time of each run, as the kernel counts
// it for a child that has ended (getrusage of children, through wait4), the
// mean and the median of each, and their ratio. Two ways:
//
//   redirected   standard input from /dev/null, standard output and error to
//                /dev/null: no terminal, so tinct runs the program on the
//                simulated PC and shows nothing; clear writes its sequence.
//   on a pty     a pseudo-terminal of 80 x 25 as the controlling terminal
//                and all three streams, drained as a terminal emulator
//                would: tinct paints.
//
// The commands take turns, each first every other round, so that a machine
// busy with other work weighs on both alike; each runs once before the
// count, for the page cache. In the locale C.UTF-8, with TERM as it is (or
// xterm when unset). Only prints: no figure fails it, and without `clear`
// it says so and measures nothing.
//
// usage: command_cost [TINCT [RUNS]]   (RUNS 200 unless given)
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class Way { Redirected, OnAPty };

// The processor time of one run in milliseconds, or a negative number when
// the command could not run or failed.
double runOnce(const std::vector<std::string>& argv, Way way) {
  int master = -1, slave = -1;
  if (way == Way::OnAPty) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  } else {
    slave = open("/dev/null", O_RDWR);
    if (slave < 0) return -1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    if (master >= 0) close(master);
    close(slave);
    return -1;
  }
  if (pid == 0) {
    if (way == Way::OnAPty) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      close(master);
    }
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(slave);
  if (master >= 0) {
    // Until the child has gone and its terminal has nothing more (EIO).
    char buffer[65536];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
  }
  int status = 0;
  rusage usage{};
  pid_t waited = wait4(pid, &status, 0, &usage);
  if (master >= 0) close(master);
  if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// `name` in a folder of PATH, as a shell finds it; empty when none has it.
std::string onPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t from = 0;
  while (from <= folders.size()) {
    size_t to = folders.find(':', from);
    if (to == std::string::npos) to = folders.size();
    std::string candidate = (to > from ? folders.substr(from, to - from) : ".") + "/" + name;
    struct stat info{};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    from = to + 1;
  }
  return "";
}

struct Figures {
  double mean = 0;
  double median = 0;
};

Figures figuresOf(std::vector<double> times) {
  Figures figures;
  std::sort(times.begin(), times.end());
  for (double t : times) figures.mean += t;
  figures.mean /= static_cast<double>(times.size());
  size_t half = times.size() / 2;
  figures.median = times.size() % 2 ? times[half] : (times[half - 1] + times[half]) / 2;
  return figures;
}

void measure(const char* label, Way way, const std::vector<std::string>& tinct,
             const std::vector<std::string>& clear, int runs) {
  // Once each first: the files in the page cache, the terminfo entry read.
  if (runOnce(tinct, way) < 0 || runOnce(clear, way) < 0) {
    std::printf("%-11s could not run both commands: no figures\n", label);
    return;
  }
  std::vector<double> tinctTimes, clearTimes;
  for (int i = 0; i < runs; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      bool tinctNow = (turn == 0) == (i % 2 == 0);
      double ms = runOnce(tinctNow ? tinct : clear, way);
      if (ms < 0) {
        std::printf("%-11s %s failed on run %d: no figures\n", label, tinctNow ? "tinct red" : "clear", i + 1);
        return;
      }
      (tinctNow ? tinctTimes : clearTimes).push_back(ms);
    }
  }
  Figures t = figuresOf(tinctTimes), c = figuresOf(clearTimes);
  std::printf("%-11s tinct red %.3f ms, clear %.3f ms (mean of %d runs): %.2fx; medians %.3f and %.3f ms: %.2fx\n",
              label, t.mean, c.mean, runs, t.mean / c.mean, t.median, c.median, t.median / c.median);
}

}  // namespace

int main(int argc, char** argv) {
  std::string tinctPath = argc > 1 ? argv[1] : TINCT_PATH;
  int runs = argc > 2 ? std::atoi(argv[2]) : 200;
  if (runs < 1) runs = 200;
  std::string clearPath = onPath("clear");
  if (clearPath.empty()) {
    std::printf("clear is not installed (Debian's ncurses-bin has it): nothing to compare tinct with\n");
    return 0;
  }
  setenv("TERM", getenv("TERM") && *getenv("TERM") ? getenv("TERM") : "xterm", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  std::printf("processor time (user + system) of each run, %s red beside %s\n", tinctPath.c_str(),
              clearPath.c_str());
  const std::vector<std::string> tinct = {tinctPath, "red"};
  const std::vector<std::string> clear = {clearPath};
  measure("redirected", Way::Redirected, tinct, clear, runs);
  measure("on a pty", Way::OnAPty, tinct, clear, runs);
  return 0;
}
