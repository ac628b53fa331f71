// The native commands' standard output when it does not take what the
// program writes: a full disk, a pipe that nobody reads. Each command runs in
// a session of its own with no terminal at all (standard input /dev/null,
// standard error a pipe), so that nothing is drawn and only the streams count.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Output { FullDisk, PipeNobodyReads, PipeRead };

struct Ended {
  int status = -1;  // the exit status, or -1 when the command did not exit
  std::string output;
  std::string errors;
};

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

Ended runCommand(const std::string& path, const std::string& name, const std::vector<std::string>& arguments,
               Output to) {
  Ended run;
  int errors[2], output[2] = {-1, -1};
  if (pipe(errors) != 0) return run;
  int outputFd = -1;
  if (to == Output::FullDisk) {
    outputFd = open("/dev/full", O_WRONLY);
  } else if (pipe(output) == 0) {
    outputFd = output[1];
    if (to == Output::PipeNobodyReads) {
      close(output[0]);
      output[0] = -1;
    }
  }
  if (outputFd < 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int input = open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    dup2(outputFd, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(name.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(errors[1]);
  close(outputFd);
  if (output[0] >= 0) {
    run.output = readAll(output[0]);
    close(output[0]);
  }
  run.errors = readAll(errors[0]);
  close(errors[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

struct RefusedOutput {
  const char* name;
  const char* path;
  const char* command;
  std::vector<std::string> arguments;
  Output to;
  const char* message;
};

void PrintTo(const RefusedOutput& c, std::ostream* out) { *out << c.name; }

class StandardOutputThatRefuses : public ::testing::TestWithParam<RefusedOutput> {};

// A Unix tool's answer: one line on standard error, whatever the number of
// writes refused, and the exit status 1; the program itself ran to its end.
TEST_P(StandardOutputThatRefuses, IsToldOnceOnStandardErrorWithStatusOne) {
  const RefusedOutput& c = GetParam();
  Ended run = runCommand(c.path, c.command, c.arguments, c.to);
  EXPECT_EQ(run.errors, c.message);
  EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    NativeCommands, StandardOutputThatRefuses,
    ::testing::Values(
        RefusedOutput{"TinctHelpOnAFullDisk", TINCT_PATH, "tinct", {"/?"}, Output::FullDisk,
                      "tinct: cannot write to standard output: No space left on device\n"},
        RefusedOutput{"TinctErrorMessageIntoAPipeNobodyReads", TINCT_PATH, "tinct", {"purple"},
                      Output::PipeNobodyReads, "tinct: cannot write to standard output: Broken pipe\n"},
        RefusedOutput{"VestraReportOnAFullDisk", VESTRA_PATH, "vestra", {"/3"}, Output::FullDisk,
                      "vestra: cannot write to standard output: No space left on device\n"}),
    [](const ::testing::TestParamInfo<RefusedOutput>& info) { return std::string(info.param.name); });

TEST(StandardOutputThatTakesEverything, GetsTheReportWithNoWordOnStandardErrorAndStatusZero) {
  Ended run = runCommand(VESTRA_PATH, "vestra", {"/3"}, Output::PipeRead);
  EXPECT_EQ(run.output,
            "VESTRA 1.0 - COM port table utility of the Tinct and Vestra Project\r\n"
            "COM3 added\r\n"
            "\r\n");
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
