// Reads a terminal's output stream on standard input and writes, for each
// bell character in it, the moment it arrived: milliseconds of the monotonic
// clock, one line each. Used as tmux's pipe-pane command.
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main() {
  char buffer[4096];
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return 0;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] != '\a') continue;
      char line[64];
      int length = std::snprintf(line, sizeof line, "%.3f\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6);
      if (write(STDOUT_FILENO, line, static_cast<size_t>(length)) != length) return 1;
    }
  }
}
