// Reads a terminal's output stream on standard input and writes, for each
// bell character in it, the moment it arrived: milliseconds of the monotonic
// clock, one line each. Used as tmux's pipe-pane command, which passes on
// the pane's output once tmux has taken it in: when the stream brings the
// session's end mark (tmux_session.h), every bell before it is written and
// the file named by the argument is made.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Beside this file: bell_times is built without the tree's include path.
#include "tmux_session.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bell_times END-FILE\n");
    return 2;
  }
  const std::string mark = terminal_test::EndMark;
  std::string tail;  // the last bytes of the stream, as long as the mark less one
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
    tail.append(buffer, static_cast<size_t>(got));
    if (tail.find(mark) != std::string::npos) {
      int end = open(argv[1], O_WRONLY | O_CREAT, 0644);
      if (end < 0) return 1;
      close(end);
      tail.clear();
    } else if (tail.size() >= mark.size()) {
      tail.erase(0, tail.size() - (mark.size() - 1));
    }
  }
}
