// Prints what the native commands cost on a terminal: wall and processor
// time of `tinct red` beside `clear`, their ratio beside its aim, and the
// share of a processor that `tinct red 5` uses while it beeps, in the locale
// C.UTF-8. Each command runs with a pseudo-terminal of 80 x 25 as its controlling terminal and its
// standard streams, drained as a terminal emulator would. The two commands
// take turns, so that a machine busy with other work weighs on both alike.
// Only prints; the figures decide nothing.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Cost {
  double wallMs = 0;
  double processorMs = 0;
  bool ok = false;
};

Cost runOnTerminal(const std::vector<std::string>& argv) {
  int master, slave;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Cost cost;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return cost;
  auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    if (slave > 2) close(slave);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(slave);
  char buffer[65536];
  // Read until the child has gone and its terminal has nothing more (EIO).
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  auto ended = std::chrono::steady_clock::now();
  close(master);
  cost.wallMs = std::chrono::duration<double, std::milli>(ended - started).count();
  cost.processorMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return cost;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Medians {
  double wallMs = 0;
  double processorMs = 0;
};

void print(const char* name, int runs, const Medians& medians) {
  std::printf("%-12s median of %d runs: wall %7.3f ms, processor %7.3f ms\n", name, runs, medians.wallMs,
              medians.processorMs);
}

}  // namespace

// terminal_bench [TINCT]: another build of tinct may be measured the same way.
int main(int argc, char** argv) {
  const std::string tinctPath = argc > 1 ? argv[1] : TINCT_PATH;
  setenv("TERM", getenv("TERM") && *getenv("TERM") ? getenv("TERM") : "xterm", 1);
  // A UTF-8 terminal, as most are: the blocks go out as characters.
  setenv("LC_ALL", "C.UTF-8", 1);
  constexpr int Runs = 101;
  constexpr double Aim = 0.9;
  const std::vector<std::string> tinct = {tinctPath, "red"};
  const std::vector<std::string> clear = {"clear"};
  // Once each first: the files in the page cache, the terminfo entry read.
  runOnTerminal(tinct);
  runOnTerminal(clear);
  std::vector<double> tinctWall, tinctProcessor, clearWall, clearProcessor;
  for (int i = 0; i < Runs; ++i) {
    // Each goes first every other round.
    for (int turn = 0; turn < 2; ++turn) {
      bool tinctNow = (turn == 0) == (i % 2 == 0);
      Cost cost = runOnTerminal(tinctNow ? tinct : clear);
      if (!cost.ok) {
        std::printf("%s could not run\n", tinctNow ? "tinct red" : "clear");
        return 0;
      }
      (tinctNow ? tinctWall : clearWall).push_back(cost.wallMs);
      (tinctNow ? tinctProcessor : clearProcessor).push_back(cost.processorMs);
    }
  }
  Medians tinctCost{median(tinctWall), median(tinctProcessor)};
  Medians clearCost{median(clearWall), median(clearProcessor)};
  print("tinct red", Runs, tinctCost);
  print("clear", Runs, clearCost);
  std::printf("tinct red beside clear: %.2fx wall, %.2fx processor (aim: at most %.1fx)\n",
              tinctCost.wallMs / clearCost.wallMs, tinctCost.processorMs / clearCost.processorMs, Aim);

  Cost beeping = runOnTerminal({tinctPath, "red", "5"});
  if (beeping.ok) {
    std::printf("tinct red 5  wall %7.1f ms, processor %6.2f ms: %.3f %% of one processor\n", beeping.wallMs,
                beeping.processorMs, 100.0 * beeping.processorMs / beeping.wallMs);
  } else {
    std::printf("tinct red 5  could not run\n");
  }
  return 0;
}
