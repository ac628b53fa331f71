// The files dosrun is given: a device or a FIFO is written in place and never
// removed, a FIFO that nothing reads or a FIFO as the program is refused at
// once, input from a FIFO waits for its writer; a report through a symbolic
// link replaces the file it leads to and keeps the link; a new file gets the
// mode any new file gets; a path that names one of dosrun's open
// descriptors is written through it, and the file the shell opened there
// keeps what it held; two paths that name one file the run reads or writes
// (standard input among them) are refused before anything is written; a
// message that quotes a path is one line, whatever the path holds.
// The programs are COM files, loaded at 0800:0100 on the default VGA machine.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <iterator>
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

// MOV AH,40h; MOV BX,1; MOV CX,2; MOV DX,0112h; INT 21h; MOV AX,4C00h; INT 21h; "hi"
const Bytes WritesHi = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x02, 0x00, 0xBA, 0x12,
                        0x01, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21, 'h', 'i'};
// MOV AH,06h; MOV DL,0FFh; INT 21h; MOV AH,4Ch; INT 21h: ends with the first byte of its input.
const Bytes EndsWithItsFirstKey = {0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21, 0xB4, 0x4C, 0xCD, 0x21};
// MOV AX,0040h; MOV ES,AX; MOV BYTE [ES:0049h],13h; MOV AX,4C00h; INT 21h: the BIOS data area
// then gives a graphics mode, which has no text screen to draw.
const Bytes SaysMode13h = {0xB8, 0x40, 0x00, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x49,
                           0x00, 0x13, 0xB8, 0x00, 0x4C, 0xCD, 0x21};

const std::string ReportStart = "{\n  \"machine\": \"vga\",\n";

std::string MakeFolder() { return scratch_files::MakeFolder("files"); }

std::string LinkTarget(const std::string& path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? "(not a link)" : std::string(target, static_cast<size_t>(length));
}

bool IsTheFullDevice(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 &&
         minor(info.st_rdev) == 7;
}

// What "at once" allows: a refusal at once does not wait for the FIFO's
// other end, a wait that would never end; the bound tells the two apart, and
// is generous, so that a busy machine that is slow to start dosrun fails
// nothing.
constexpr auto AtOnce = 30s;

// A run that must end within `within`: its exit status (or -1) and standard error.
struct TimedRun {
  int status = -1;
  std::string errors;
};

TimedRun RunWithin(const std::string& folder, const std::vector<std::string>& words, std::chrono::milliseconds within) {
  std::string errorsFile = folder + ".errors";  // beside the folder, whose files the tests count
  pid_t pid = processes::Start(DOSRUN, words, [&] {
    int errors = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(errors, STDERR_FILENO);
  });
  std::optional<int> status = processes::WaitFor(pid, within);
  TimedRun run;
  if (status && WIFEXITED(*status)) run.status = WEXITSTATUS(*status);
  run.errors = Slurp(errorsFile);
  ::unlink(errorsFile.c_str());
  return run;
}

// --- Devices and FIFOs ------------------------------------------------------

TEST(DosrunFiles, AReportOrScreenshotToAFullDeviceFailsAndLeavesTheDevice) {
  std::string folder = MakeFolder();
  std::string program = WriteProgram(folder + "/P.COM", WritesHi);
  ASSERT_TRUE(IsTheFullDevice("/dev/full"));
  ASSERT_EQ(symlink("/dev/full", (folder + "/full.png").c_str()), 0);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--screenshot", "/dev/full", program}, {"--report", "/dev/full", program},
        {"--screenshot", folder + "/full.png", program}}) {
    command_run::CommandRun run = command_run::RunCommand(DOSRUN, words);
    EXPECT_EQ(run.exitCode, 100) << words[1];
    EXPECT_EQ(run.errors, "dosrun: cannot write " + words[1] + ": No space left on device\n");
    EXPECT_TRUE(IsTheFullDevice("/dev/full")) << "after " << words[0] << " " << words[1];
  }
  EXPECT_EQ(LinkTarget(folder + "/full.png"), "/dev/full");
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"P.COM", "full.png"}));
}

TEST(DosrunFiles, AFifoAsTheProgramIsRefusedAtOnce) {
  std::string folder = MakeFolder(), fifo = folder + "/P.COM";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TimedRun run = RunWithin(folder, {fifo}, AtOnce);
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.errors, "dosrun: cannot read " + fifo + ": not a regular file\n");
}

TEST(DosrunFiles, AReportToAFifoThatNothingReadsIsRefusedAtOnce) {
  std::string folder = MakeFolder(), fifo = folder + "/report.json";
  std::string program = WriteProgram(folder + "/P.COM", WritesHi);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TimedRun run = RunWithin(folder, {"--report", fifo, program}, AtOnce);
  EXPECT_EQ(run.status, 100);
  EXPECT_EQ(run.errors, "dosrun: cannot write " + fifo + ": nothing reads from this FIFO\n");
}

TEST(DosrunFiles, AReportToAFifoThatIsReadIsWrittenThereAndTheFifoStays) {
  std::string folder = MakeFolder(), fifo = folder + "/report.json";
  std::string program = WriteProgram(folder + "/P.COM", WritesHi);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, {"--report", fifo, program});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::string report = command_run::ReadAll(reader);
  ::close(reader);
  EXPECT_EQ(report.rfind(ReportStart, 0), 0u) << report.substr(0, 100);
  struct stat info;
  EXPECT_TRUE(stat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

TEST(DosrunFiles, InputFromAFifoWaitsForItsWriter) {
  std::string folder = MakeFolder(), fifo = folder + "/input";
  std::string program = WriteProgram(folder + "/P.COM", EndsWithItsFirstKey);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  pid_t dosrun = processes::Start(DOSRUN, {"--input", fifo, program});
  std::this_thread::sleep_for(300ms);
  int status = 0;
  EXPECT_EQ(::waitpid(dosrun, &status, WNOHANG), 0) << "dosrun did not wait for the FIFO's writer";
  int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "A", 1), 1);
  ::close(writer);
  std::optional<int> ended = processes::WaitFor(dosrun, 30s);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 'A') << "status " << *ended;
}

// --- Regular files ----------------------------------------------------------

TEST(DosrunFiles, AReportThroughASymbolicLinkReplacesTheFileItLeadsToAndKeepsTheLink) {
  std::string folder = MakeFolder();
  std::string program = WriteProgram(folder + "/P.COM", WritesHi);
  ASSERT_EQ(mkdir((folder + "/reports").c_str(), 0700), 0);
  WriteFile(folder + "/reports/end.json", "an earlier report\n");
  ASSERT_EQ(symlink("reports/end.json", (folder + "/latest.json").c_str()), 0);
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, {"--report", folder + "/latest.json", program});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(LinkTarget(folder + "/latest.json"), "reports/end.json");
  EXPECT_EQ(Slurp(folder + "/reports/end.json").rfind(ReportStart, 0), 0u);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"P.COM", "latest.json", "reports"}));
  EXPECT_EQ(FilesIn(folder + "/reports"), std::vector<std::string>{"end.json"});
}

TEST(DosrunFiles, ANewReportAndScreenshotGetTheModeOfAnyNewFile) {
  std::string folder = MakeFolder();
  std::string program = WriteProgram(folder + "/P.COM", WritesHi);
  command_run::CommandRun run = command_run::RunCommand(
      DOSRUN, {"--report", folder + "/end.json", "--screenshot", folder + "/end.png", program}, [] { umask(027); });
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const char* name : {"/end.json", "/end.png"}) {
    struct stat info;
    ASSERT_EQ(stat((folder + name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
  }
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"P.COM", "end.json", "end.png"}));
}

TEST(DosrunFiles, AScreenshotThatCannotBeMadeLeavesTheEarlierOne) {
  std::string folder = MakeFolder();
  std::string program = WriteProgram(folder + "/P.COM", SaysMode13h);
  WriteFile(folder + "/end.png", "an earlier picture");
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, {"--screenshot", folder + "/end.png", program});
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.errors, "dosrun: no screenshot: video mode 19 is not a text mode\n");
  EXPECT_EQ(Slurp(folder + "/end.png"), "an earlier picture");
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"P.COM", "end.png"}));
}

// --- dosrun's own descriptors -----------------------------------------------

// A report or a screenshot to a path that names one of dosrun's descriptors,
// on which the shell opened {folder}/log.
struct DescriptorCase {
  const char* name;
  std::string option;  // --report or --screenshot
  std::string path;    // {folder}/latest names a link to /dev/stderr
  int fd;
  bool appended;          // opened as `>>` opens it, else as `>`
  std::string before;     // in the log when dosrun starts
  std::string written;    // then in it, before the report or picture
};

const DescriptorCase DescriptorCases[] = {
    {"StandardErrorAppended", "--report", "/dev/stderr", 2, true, "an earlier log\n", "an earlier log\n"},
    {"StandardOutputAppended", "--report", "/dev/stdout", 1, true, "earlier text\n", "earlier text\nhi"},
    // As `>` leaves it: the program's output, and the report after it.
    {"StandardOutputMadeAnew", "--report", "/dev/stdout", 1, false, "earlier text\n", "hi"},
    {"DescriptorThreeThroughDevFd", "--report", "/dev/fd/3", 3, true, "an earlier log\n", "an earlier log\n"},
    {"ThroughProcSelfFd", "--report", "/proc/self/fd/2", 2, true, "an earlier log\n", "an earlier log\n"},
    {"ThroughALinkToStandardError", "--report", "{folder}/latest", 2, true, "an earlier log\n", "an earlier log\n"},
    {"AScreenshotToStandardOutput", "--screenshot", "/dev/stdout", 1, true, "earlier text\n", "earlier text\nhi"},
};

class WrittenToADescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(WrittenToADescriptor, KeepsTheFileTheShellOpenedThere) {
  const DescriptorCase& c = GetParam();
  std::string folder = MakeFolder(), log = folder + "/log";
  std::string program = WriteProgram(folder + "/P.COM", WritesHi);
  WriteFile(log, c.before);
  ASSERT_EQ(symlink("/dev/stderr", (folder + "/latest").c_str()), 0);
  struct stat before;
  ASSERT_EQ(stat(log.c_str(), &before), 0);
  std::string path = c.path == "{folder}/latest" ? folder + "/latest" : c.path;
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, {c.option, path, program}, [&] {
    int fd = ::open(log.c_str(), O_WRONLY | (c.appended ? O_APPEND : O_TRUNC));
    ::dup2(fd, c.fd);
  });
  EXPECT_EQ(run.exitCode, 0) << Slurp(log);
  std::string start = c.written + (c.option == "--report" ? ReportStart : std::string("\x89PNG\r\n\x1A\n"));
  std::string written = Slurp(log);
  EXPECT_EQ(written.substr(0, start.size()), start);
  EXPECT_GT(written.size(), start.size() + 100) << written;
  struct stat after;
  ASSERT_EQ(stat(log.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the log was replaced";
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"P.COM", "latest", "log"}));
}

INSTANTIATE_TEST_SUITE_P(Descriptors, WrittenToADescriptor, ::testing::ValuesIn(DescriptorCases),
                         CaseName<DescriptorCase>);

// --- Paths that clash -------------------------------------------------------

// IN.TXT opened on one of dosrun's standard descriptors, as the shell opens it.
struct Redirection {
  int fd;
  int flags;
};

struct ClashCase {
  const char* name;
  std::vector<std::string> words;  // {folder} is the folder: P.COM, IN.TXT and LINK.PNG (to P.COM) are in it
  int status;
  std::string error;  // the whole of standard error
  std::vector<Redirection> redirections = {};
};

const Redirection InputFromInTxt{STDIN_FILENO, O_RDONLY};

const ClashCase ClashCases[] = {
    {"ReportIsTheProgram", {"--report", "{folder}/P.COM", "{folder}/P.COM"}, 100,
     "dosrun: will not write {folder}/P.COM: it is the program {folder}/P.COM\n"},
    {"ScreenshotIsTheProgramByAnotherPath", {"--screenshot", "{folder}/./P.COM", "{folder}/P.COM"}, 100,
     "dosrun: will not write {folder}/./P.COM: it is the program {folder}/P.COM\n"},
    {"ScreenshotIsALinkToTheProgram", {"--screenshot", "{folder}/LINK.PNG", "{folder}/P.COM"}, 100,
     "dosrun: will not write {folder}/LINK.PNG: it is the program {folder}/P.COM\n"},
    {"ReportIsTheInput", {"--input", "{folder}/IN.TXT", "--report", "{folder}/IN.TXT", "{folder}/P.COM"}, 100,
     "dosrun: will not write {folder}/IN.TXT: it is the input file {folder}/IN.TXT\n"},
    {"ReportAndScreenshotAreOneNewFile",
     {"--report", "{folder}/OUT", "--screenshot", "{folder}/./OUT", "{folder}/P.COM"}, 100,
     "dosrun: will not write {folder}/./OUT: it is also the report {folder}/OUT\n"},
    {"ReportAndScreenshotAreOneFileThere",
     {"--report", "{folder}/IN.TXT", "--screenshot", "{folder}/IN.TXT", "{folder}/P.COM"}, 100,
     "dosrun: will not write {folder}/IN.TXT: it is also the report {folder}/IN.TXT\n"},
    {"StandardInputTwice", {"--stdin", "--input", "{folder}/IN.TXT", "{folder}/P.COM"}, 100,
     "dosrun: --input and --stdin both give the program's standard input\n"},
    {"ReportIsTheStandardInput", {"--stdin", "--report", "{folder}/IN.TXT", "{folder}/P.COM"}, 100,
     "dosrun: will not write {folder}/IN.TXT: it is standard input\n", {InputFromInTxt}},
    // `<> IN.TXT`: a descriptor that could be written, but whose file the run reads.
    {"ReportIsTheStandardInputByItsDescriptor", {"--stdin", "--report", "/dev/stdin", "{folder}/P.COM"}, 100,
     "dosrun: will not write /dev/stdin: it is standard input\n", {{STDIN_FILENO, O_RDWR}}},
    {"ReportToAStandardInputOpenForReading", {"--stdin", "--report", "/dev/stdin", "{folder}/P.COM"}, 100,
     "dosrun: cannot write /dev/stdin: Bad file descriptor\n", {InputFromInTxt}},
    {"ScreenshotToADescriptorNotOpen", {"--screenshot", "/dev/fd/999", "{folder}/P.COM"}, 100,
     "dosrun: cannot write /dev/fd/999: Bad file descriptor\n"},
    // Written in place, the report would be lost when the screenshot took the file's name.
    {"ScreenshotReplacesTheFileTheReportDescriptorWrites",
     {"--report", "/dev/stdout", "--screenshot", "{folder}/IN.TXT", "{folder}/P.COM"}, 100,
     "dosrun: will not write {folder}/IN.TXT: it is also the report /dev/stdout\n",
     {{STDOUT_FILENO, O_WRONLY | O_APPEND}}},
    // A device is no file to lose: reading and writing the same one is no clash.
    {"InputAndReportTheNullDevice", {"--input", "/dev/null", "--report", "/dev/null", "{folder}/P.COM"}, 0, ""},
};

std::string InFolder(std::string text, const std::string& folder) {
  for (size_t at; (at = text.find("{folder}")) != std::string::npos;) text.replace(at, 8, folder);
  return text;
}

class ClashingPaths : public ::testing::TestWithParam<ClashCase> {};

TEST_P(ClashingPaths, AreRefusedWithOneLineAndNothingWritten) {
  const ClashCase& c = GetParam();
  std::string folder = MakeFolder();
  std::string program = WriteProgram(folder + "/P.COM", WritesHi);
  WriteFile(folder + "/IN.TXT", "input");
  ASSERT_EQ(symlink("P.COM", (folder + "/LINK.PNG").c_str()), 0);
  std::vector<std::string> words;
  for (const std::string& w : c.words) words.push_back(InFolder(w, folder));
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, words, [&] {
    for (const Redirection& r : c.redirections) ::dup2(::open((folder + "/IN.TXT").c_str(), r.flags), r.fd);
  });
  EXPECT_EQ(run.exitCode, c.status);
  EXPECT_EQ(run.errors, InFolder(c.error, folder));
  EXPECT_EQ(Slurp(program), std::string(WritesHi.begin(), WritesHi.end()));
  EXPECT_EQ(Slurp(folder + "/IN.TXT"), "input");
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"IN.TXT", "LINK.PNG", "P.COM"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ClashingPaths, ::testing::ValuesIn(ClashCases), CaseName<ClashCase>);

// The report's copy of standard output takes the lowest free descriptor: a
// caller who left 3 closed must not reach that copy through /dev/fd/3.
TEST(ClashingPaths, NeverReachDosrunsOwnCopyOfADescriptor) {
  std::string folder = MakeFolder();
  std::string program = WriteProgram(folder + "/P.COM", WritesHi);
  WriteFile(folder + "/OUT.TXT", "earlier\n");
  command_run::CommandRun run =
      command_run::RunCommand(DOSRUN, {"--report", "/dev/stdout", "--screenshot", "/dev/fd/3", program}, [&] {
        ::dup2(::open((folder + "/OUT.TXT").c_str(), O_WRONLY | O_APPEND), STDOUT_FILENO);
        ::close(3);
      });
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.errors, "dosrun: cannot write /dev/fd/3: Bad file descriptor\n");
  EXPECT_EQ(Slurp(folder + "/OUT.TXT"), "earlier\n");
}

// --- Paths in messages -----------------------------------------------------

struct QuotedPathCase {
  const char* name;
  std::vector<std::string> words;  // {folder} is the folder, with P.COM in it
  std::string error;               // the whole of standard error, or its first line for a usage error
};

const QuotedPathCase QuotedPathCases[] = {
    {"ALineFeedInTheProgram", {"{folder}/NO\nSUCH.COM"}, "dosrun: cannot read {folder}/NO\\nSUCH.COM: No such file or directory\n"},
    {"AnEscapeSequenceInTheReport", {"--report", "{folder}/\x1B[2J/end.json", "{folder}/P.COM"},
     "dosrun: cannot write {folder}/\\x1B[2J/end.json: No such file or directory\n"},
    {"ACarriageReturnInAMachine", {"--machine", "vga\rcga", "{folder}/P.COM"}, "dosrun: no machine named vga\\rcga\n"},
};

class QuotedPaths : public ::testing::TestWithParam<QuotedPathCase> {};

TEST_P(QuotedPaths, KeepTheMessageToOneLine) {
  const QuotedPathCase& c = GetParam();
  std::string folder = MakeFolder();
  WriteProgram(folder + "/P.COM", WritesHi);
  std::vector<std::string> words;
  for (const std::string& w : c.words) words.push_back(InFolder(w, folder));
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, words);
  EXPECT_EQ(run.exitCode, 100);
  std::string expected = InFolder(c.error, folder);
  bool usage = run.errors.find("\nusage: dosrun ") != std::string::npos;
  EXPECT_EQ(usage ? run.errors.substr(0, expected.size()) : run.errors, expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, QuotedPaths, ::testing::ValuesIn(QuotedPathCases), CaseName<QuotedPathCase>);

}  // namespace
