// dosrun as a process: whatever signal ends it, its emulation child ends too,
// at once or (for SIGKILL, which dosrun cannot see) as dosrun ends, and
// nothing is written after; the child never makes a core file; when
// dosrun's own standard output cannot be written, dosrun says so on one line
// and fails, as cat does; a file size limit is such a failure, and leaves no
// file half made; started with SIGCHLD ignored, dosrun still learns how its
// child ended.
// The programs are COM files, loaded at 0800:0100 on the default VGA machine.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/dosrun/processes.h"
#include "tests/support/scratch_files.h"
#include "tests/support/case_table.h"
#include "tests/support/command_run.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using scratch_files::FilesIn;
using scratch_files::Slurp;
using scratch_files::WriteFile;
using scratch_files::WriteProgram;

// MOV AH,40h; MOV BX,1; MOV CX,2; MOV DX,0112h; INT 21h; again: JMP again; NOP; NOP; NOP; "hi"
const Bytes WritesHiThenLoops = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x02, 0x00, 0xBA, 0x12,
                                 0x01, 0xCD, 0x21, 0xEB, 0xFE, 0x90, 0x90, 0x90, 'h', 'i'};
// MOV AH,40h; MOV BX,1; MOV CX,2; MOV DX,0112h; INT 21h; MOV AX,4C00h; INT 21h; "hi"
const Bytes WritesHiAndEnds = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x02, 0x00, 0xBA, 0x12,
                        0x01, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 'h', 'i'};
// MOV AH,40h; MOV BX,1; MOV CX,0FFFFh; XOR DX,DX; INT 21h; MOV AX,4C00h; INT 21h:
// 65,535 bytes of its segment to standard output.
const Bytes WritesASegment = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0xFF, 0xFF, 0x31,
                              0xD2, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// again: MOV AH,40h; MOV BX,1; MOV CX,0FFFFh; XOR DX,DX; INT 21h; JMP again
const Bytes WritesForever = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0xFF, 0xFF,
                             0x31, 0xD2, 0xCD, 0x21, 0xEB, 0xF2};

std::string MakeEndingFolder() { return scratch_files::MakeFolder("ending"); }

// The soft limit of core file size, as /proc/PID/limits gives it ("0", "unlimited").
std::string CoreLimitOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Max core file size", 0) != 0) continue;
    std::istringstream words(line.substr(sizeof "Max core file size" - 1));
    std::string soft;
    words >> soft;
    return soft;
  }
  return "(no limit found)";
}

// dosrun gets the end signals as a command started from a shell in the
// foreground gets them, and may make core files of any size.
void AsFromAShell() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = core.rlim_max;
  setrlimit(RLIMIT_CORE, &core);
}

struct EndCase {
  const char* name;
  int signal;
};

const EndCase EndCases[] = {{"Terminate", SIGTERM}, {"Interrupt", SIGINT}, {"HangUp", SIGHUP}, {"Kill", SIGKILL}};

class EndedBySignal : public ::testing::TestWithParam<EndCase> {};

// The run's time limit: a dosrun that went on waiting for its child after
// the signal would write the report when the limit runs out, and the test
// looks a second after that. The test's own steps from the program's first
// output to the signal take milliseconds; the rest of the limit is the
// margin a busy machine may take of them.
constexpr auto TimeLimit = 5s;

TEST_P(EndedBySignal, EndsItsChildAndNothingIsWrittenAfter) {
  const int signal = GetParam().signal;
  std::string folder = MakeEndingFolder(), report = folder + "/report.json";
  std::string program = WriteProgram(folder + "/P.COM", WritesHiThenLoops);
  WriteFile(report, "the report of an earlier run\n");
  int output[2];
  ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
  pid_t dosrun = processes::Start(DOSRUN,
                                  {"--budget", "1000000000000", "--time-limit", std::to_string(TimeLimit.count()),
                                   "--report", report, program},
                                  [&] {
                                    AsFromAShell();
                                    ::dup2(output[1], STDOUT_FILENO);
                                  });
  ::close(output[1]);
  // The program's bytes come from the emulation child once the program runs:
  // whatever the child does before the program, it has done.
  ASSERT_EQ(processes::ReadWithin(output[0], 2, 30s), "hi") << "the program did not run";
  auto programRan = std::chrono::steady_clock::now();
  std::vector<pid_t> children = processes::ChildrenOf(dosrun);
  ASSERT_EQ(children.size(), 1u) << "no emulation child";
  pid_t child = children[0];
  std::optional<processes::ProcessState> childState = processes::StateOf(child);
  ASSERT_TRUE(childState);
  EXPECT_EQ(CoreLimitOf(child), "0") << "the emulation child could make a core file";

  ::kill(dosrun, signal);
  std::optional<int> status = processes::WaitFor(dosrun, 30s);
  ASSERT_TRUE(status) << "dosrun did not end";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "status " << *status;
  if (signal == SIGKILL) {
    EXPECT_TRUE(processes::Eventually(30s, [&] { return processes::Ended(child, *childState); }))
        << "the emulation child outlived dosrun";
  } else {
    EXPECT_TRUE(processes::Ended(child, *childState)) << "the emulation child outlived dosrun";
  }

  std::this_thread::sleep_until(programRan + TimeLimit + 1s);
  EXPECT_EQ(Slurp(report), "the report of an earlier run\n");
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"P.COM", "report.json"}));
  EXPECT_EQ(command_run::ReadAll(output[0]), "") << "written after the program's first bytes";
  ::close(output[0]);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, ::testing::ValuesIn(EndCases), CaseName<EndCase>);

struct OutputCase {
  const char* name;
  std::vector<std::string> words;  // {program} is the program's path
  void (*standardOutput)();        // makes dosrun's standard output what the case says
  int status;
  std::string error;
};

void FullDevice() {
  int full = ::open("/dev/full", O_WRONLY);
  ::dup2(full, STDOUT_FILENO);
}

void Closed() { ::close(STDOUT_FILENO); }

void PipeNobodyReadsWithBrokenPipesIgnored() {
  int fds[2];
  if (::pipe(fds) != 0) ::_exit(126);
  ::close(fds[0]);
  ::dup2(fds[1], STDOUT_FILENO);
  ::signal(SIGPIPE, SIG_IGN);
}

const OutputCase OutputCases[] = {
    {"AFullDevice", {"{program}"}, FullDevice, 100,
     "dosrun: cannot write to standard output: No space left on device\n"},
    {"AClosedDescriptor", {"{program}"}, Closed, 100, "dosrun: cannot write to standard output: Bad file descriptor\n"},
    {"APipeNobodyReadsWithBrokenPipesIgnored", {"{program}"}, PipeNobodyReadsWithBrokenPipesIgnored, 100,
     "dosrun: cannot write to standard output: Broken pipe\n"},
    // As every native command says it.
    {"HelpToAFullDevice", {"--help"}, FullDevice, 1, "dosrun: cannot write to standard output\n"},
};

class StandardOutputFailing : public ::testing::TestWithParam<OutputCase> {};

TEST_P(StandardOutputFailing, IsOneLineAndAFailure) {
  const OutputCase& c = GetParam();
  std::string program = WriteProgram(MakeEndingFolder() + "/P.COM", WritesHiAndEnds);
  std::vector<std::string> words;
  for (const std::string& w : c.words) words.push_back(w == "{program}" ? program : w);
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, words, c.standardOutput);
  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, c.status);
  EXPECT_EQ(run.errors, c.error);
}

INSTANTIATE_TEST_SUITE_P(Outputs, StandardOutputFailing, ::testing::ValuesIn(OutputCases), CaseName<OutputCase>);

// Under `ulimit -f`: a write past the limit fails as a full disk makes it
// fail, and the file it was for is as it was before.
struct FileSizeCase {
  const char* name;
  const Bytes* program;
  std::vector<std::string> words;  // {folder} is the folder, with P.COM and an earlier report.json in it
  bool outputToAFile;              // dosrun's standard output to {folder}/output
  std::string error;
  std::vector<std::string> files;  // in the folder after
};

const FileSizeCase FileSizeCases[] = {
    {"AReportPastTheLimit", &WritesHiAndEnds, {"--report", "{folder}/report.json", "{folder}/P.COM"}, false,
     "dosrun: cannot write {folder}/report.json: File too large\n", {"P.COM", "report.json"}},
    {"StandardOutputPastTheLimit", &WritesASegment, {"{folder}/P.COM"}, true,
     "dosrun: cannot write to standard output: File too large\n", {"P.COM", "output", "report.json"}},
};

// Larger than "hi" and an earlier report, smaller than a report or 65,535 bytes.
constexpr rlim_t FileSizeLimit = 4096;

class UnderAFileSizeLimit : public ::testing::TestWithParam<FileSizeCase> {};

TEST_P(UnderAFileSizeLimit, AWritePastItFailsAndLeavesNoFileHalfMade) {
  const FileSizeCase& c = GetParam();
  std::string folder = MakeEndingFolder();
  WriteProgram(folder + "/P.COM", *c.program);
  WriteFile(folder + "/report.json", "the report of an earlier run\n");
  std::vector<std::string> words;
  for (std::string w : c.words) {
    if (size_t at = w.find("{folder}"); at != std::string::npos) w.replace(at, 8, folder);
    words.push_back(w);
  }
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, words, [&] {
    if (c.outputToAFile) ::dup2(::open((folder + "/output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    rlimit limit{FileSizeLimit, FileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 100);
  std::string error = c.error;
  if (size_t at = error.find("{folder}"); at != std::string::npos) error.replace(at, 8, folder);
  EXPECT_EQ(run.errors, error);
  EXPECT_EQ(Slurp(folder + "/report.json"), "the report of an earlier run\n");
  EXPECT_EQ(FilesIn(folder), c.files);
}

INSTANTIATE_TEST_SUITE_P(Writes, UnderAFileSizeLimit, ::testing::ValuesIn(FileSizeCases), CaseName<FileSizeCase>);

// As some supervisors start their commands. The kernel would then reap the
// emulation child itself, and its end, here by SIGPIPE when it writes to a
// pipe that nobody reads, would look like a clean one.
TEST(StartedWithChildSignalsIgnored, DosrunStillEndsAsItsChildEnded) {
  std::string program = WriteProgram(MakeEndingFolder() + "/P.COM", WritesForever);
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, {program}, [] {
    ::signal(SIGCHLD, SIG_IGN);
    ::signal(SIGPIPE, SIG_DFL);
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(126);
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
  });
  EXPECT_EQ(run.signal, SIGPIPE) << "exit status " << run.exitCode << ": " << run.errors;
  EXPECT_EQ(run.errors, "");
}

}  // namespace
