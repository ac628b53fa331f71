// dosrun on malformed and hostile programs and options: each ends in a report
// or a one-line error with its documented exit status, within its time.
// The programs are COM files, loaded at 0800:0100 on the default VGA machine.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

struct DosrunRun {
  int status = -1;
  std::string out, err, report;
  double seconds = 0;
  long maxResidentKilobytes = 0;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder for one run's files.
std::string MakeFolder() {
  std::string pattern = ::testing::TempDir() + "hostileXXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  EXPECT_NE(mkdtemp(buffer.data()), nullptr);
  return buffer.data();
}

// Runs dosrun with `arguments`, standard input from /dev/null.
DosrunRun RunDosrun(const std::string& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {DOSRUN};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::string out = folder + "/stdout", err = folder + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  DosrunRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.maxResidentKilobytes = usage.ru_maxrss;
  EXPECT_TRUE(WIFEXITED(status)) << "dosrun ended by signal " << WTERMSIG(status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = Slurp(out);
  run.err = Slurp(err);
  run.report = Slurp(folder + "/report.json");
  return run;
}

// The value of a top-level field of the report, as written ("\"ended\"", "0", "null").
std::string Field(const std::string& report, const std::string& name) {
  std::smatch m;
  std::regex field("\n  \"" + name + "\": ([^\n]*?),?\n");
  return std::regex_search(report, m, field) ? m[1].str() : "(missing)";
}

uint64_t Cut(const std::string& report, const std::string& what) {
  std::smatch m;
  std::regex field("\"" + what + "\": ([0-9]+)");
  return std::regex_search(report, m, field) ? std::stoull(m[1].str()) : ~0ull;
}

const std::string VestraPath = std::string(DOS_OUTPUT_DIR) + "/VESTRA.EXE";

struct HostileCase {
  const char* name;
  Bytes program;                   // written to the folder as P.COM
  std::vector<std::string> words;  // {program} is P.COM's path, {folder} the folder's
  int status;
  // Standard error: this line exactly if it ends in a newline, else one line
  // that starts with it, or that and the usage; empty: nothing at all.
  std::string error = {};
  std::string stop = {};      // in the report, if one was asked for
  int64_t instructions = -1;  // in the report, if not -1
  double seconds = 60;       // the wall-time bound of the run
};

// A usage error is its line and then the usage.
const std::string UsageFollows = "\nusage: dosrun ";

const Bytes KeyPollLoop = {0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21, 0x74, 0xF8, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
const std::string ReportOf = "--report";

const std::vector<HostileCase> Cases = {
    // Far CALL and JMP through a register: unicorn 2.0.1 aborts on them.
    {"FarCallToARegister", {0xFF, 0xD8}, {ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: invalid instruction: far CALL or JMP with a register operand (FF /3, FF /5) at 0800:0100\n",
     "\"CPU fault\"", 0},
    {"FarJumpToARegister", {0xFF, 0xE8}, {ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: invalid instruction: far CALL or JMP with a register operand (FF /3, FF /5) at 0800:0100\n",
     "\"CPU fault\"", 0},
    {"FarJumpToAnotherRegister", {0xFF, 0xEF}, {"{program}"}, 103,
     "dosrun: CPU fault: invalid instruction: far CALL or JMP with a register operand (FF /3, FF /5) at 0800:0100\n"},
    {"FarJumpAfterTwoInstructions", {0x90, 0x90, 0x2E, 0xFF, 0xE8}, {ReportOf, "{folder}/report.json", "{program}"},
     103,
     "dosrun: CPU fault: invalid instruction: far CALL or JMP with a register operand (FF /3, FF /5) at 0800:0102\n",
     "\"CPU fault\"", 2},
    // MOV WORD [0110h],0E8FFh; JMP 0110h: the far JMP is written by the program.
    {"FarJumpTheProgramWrites",
     {0xC7, 0x06, 0x10, 0x01, 0xFF, 0xE8, 0xEB, 0x08, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90},
     {ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: invalid instruction: far CALL or JMP with a register operand (FF /3, FF /5) at 0800:0110\n",
     "\"CPU fault\"", 2},
    {"LockedCompare", {0xF0, 0x38, 0x07}, {"{program}"}, 103,
     "dosrun: CPU fault: invalid instruction: LOCK with CMP or CMPS at 0800:0100\n"},
    {"LockedBitTestOnARegister", {0xF0, 0x0F, 0xA3, 0xC0}, {"{program}"}, 103,
     "dosrun: CPU fault: invalid instruction: LOCK with BT, BTS, BTR or BTC on a register at 0800:0100\n"},
    {"BreakpointRegister", {0x0F, 0x23, 0xFC}, {"{program}"}, 103,
     "dosrun: CPU fault: an instruction the emulated CPU cannot run: MOV to DR5 or DR7 (debug breakpoints are not "
     "emulated) at 0800:0100\n"},
    // MOV BX,0800h; MOV ES,BX; XOR DI,DI; MOV CX,8000h; MOV AX,0AAAAh; REP STOSW; MOV AX,4C00h; INT 21h:
    // fills its own segment, code included, with STOSB (AAh); those run to the end of the segment.
    {"OverwritesItsOwnSegment",
     {0xBB, 0x00, 0x08, 0x8E, 0xC3, 0x31, 0xFF, 0xB9, 0x00, 0x80, 0xB8, 0xAA, 0xAA, 0xF3, 0xAB, 0xB8, 0x00, 0x4C,
      0xCD, 0x21},
     {ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: CPU exception 0Dh: the code ran past the end of its segment, 0800:FFFF\n", "\"CPU fault\"",
     -1, 180},
    // MOV AL,90h; again: MOV [0108h],AL; NOP; NOP; NOP; NOP; JMP again: rewrites a NOP of the code
    // it runs, so unicorn translates that code again and again; when its buffer for translated code
    // is full, unicorn 2.0.1 crashes.
    {"RewritesTheCodeItRuns", {0xB0, 0x90, 0xA2, 0x08, 0x01, 0x90, 0x90, 0x90, 0x90, 0xEB, 0xF7},
     {"--budget", "20000000", ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: the CPU emulator failed (signal 11, Segmentation fault) on the instruction at 0800:",
     "\"CPU fault\"", -1, 300},
    {"OverwritesItsOwnSegmentWithinATimeLimit",
     {0xBB, 0x00, 0x08, 0x8E, 0xC3, 0x31, 0xFF, 0xB9, 0x00, 0x80, 0xB8, 0xAA, 0xAA, 0xF3, 0xAB, 0xB8, 0x00, 0x4C,
      0xCD, 0x21},
     {"--time-limit", "1", ReportOf, "{folder}/report.json", "{program}"}, 106,
     "dosrun: time limit exhausted: the time limit of 1000 ms ran out at ", "\"time limit exhausted\"", -1, 30},
    {"VestraHelpWithNoKeys", {}, {ReportOf, "{folder}/report.json", VestraPath, "/?"}, 104,
     "dosrun: instruction budget exhausted: the budget of 50000000 instructions ran out at ",
     "\"instruction budget exhausted\"", 50000000, 120},
    // Four instructions a poll: a quadratic cost would take hours here.
    {"KeyPollLoop", KeyPollLoop, {"--budget", "4000000", "{program}"}, 104,
     "dosrun: instruction budget exhausted: the budget of 4000000 instructions ran out at 0800:0100\n"},
    {"RetEndsAsDosEndsIt", {0xC3}, {ReportOf, "{folder}/report.json", "{program}"}, 0, "", "\"ended\"", 2},
    {"Int20hEndsAsDosEndsIt", {0xCD, 0x20}, {ReportOf, "{folder}/report.json", "{program}"}, 0, "", "\"ended\"", 1},
    // MOV BX,00CDh; DIV CL: the divide error comes right after the bytes CD 00.
    {"DivideErrorAfterTheBytesOfInt00h", {0xBB, 0xCD, 0x00, 0xF6, 0xF1}, {"{program}"}, 103,
     "dosrun: CPU fault: CPU exception 00h at 0800:0103\n"},
    {"Int00hIsNotAnException", {0xCD, 0x00}, {"{program}"}, 102,
     "dosrun: unexpected interrupt: INT 00h with AX=0000h has no service, at 0800:0100\n"},
    // Zero bytes are ADD [BX+SI],AL: the CPU runs to the end of the segment.
    {"EmptyFile", {}, {ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: CPU exception 0Dh: the code ran past the end of its segment, 0800:FFFF\n", "\"CPU fault\"",
     32640},
    {"FolderAsProgram", {}, {"{folder}"}, 100, "dosrun: cannot read {folder}: Is a directory\n"},
    {"DeviceAsProgram", {}, {"/dev/zero"}, 100, "dosrun: cannot read /dev/zero: not a regular file\n"},
    {"MissingProgram", {}, {"{folder}/NONE.COM"}, 100,
     "dosrun: cannot read {folder}/NONE.COM: No such file or directory\n"},
    {"EndlessInput", {0xC3}, {"--input", "/dev/zero", "{program}"}, 100,
     "dosrun: cannot read /dev/zero: larger than 16777216 bytes\n"},
    {"ReportInAFolderThatIsNot", {0xC3}, {ReportOf, "/nonexistent/x.json", "{program}"}, 100,
     "dosrun: cannot write /nonexistent/x.json: No such file or directory\n"},
    {"BudgetNotANumber", {0xC3}, {"--budget", "abc", "{program}"}, 100,
     "dosrun: --budget needs a whole number of instructions from 1 to 10^12" + UsageFollows},
    {"BudgetNegative", {0xC3}, {"--budget", "-1", "{program}"}, 100,
     "dosrun: --budget needs a whole number of instructions from 1 to 10^12" + UsageFollows},
    {"BudgetZero", {0xC3}, {"--budget", "0", "{program}"}, 100,
     "dosrun: --budget needs a whole number of instructions from 1 to 10^12" + UsageFollows},
    {"BudgetTooLarge", {0xC3}, {"--budget", "18446744073709551617", "{program}"}, 100,
     "dosrun: --budget needs a whole number of instructions from 1 to 10^12" + UsageFollows},
    {"TimeLimitZero", {0xC3}, {"--time-limit", "0", "{program}"}, 100,
     "dosrun: --time-limit needs a whole number of seconds from 1 to 86400" + UsageFollows},
    {"ExtendedKeyNotHex", {0xC3}, {"--extended-key", "4x", "{program}"}, 100,
     "dosrun: --extended-key needs a scan code of two hex digits" + UsageFollows},
    {"MemoryTopTooLarge", {0xC3}, {"--memory-top", "10000", "{program}"}, 100,
     "dosrun: --memory-top needs a segment of at most four hex digits" + UsageFollows},
    {"UnknownOption", {0xC3}, {"--frobnicate", "{program}"}, 100,
     "dosrun: unknown option --frobnicate" + UsageFollows},
    {"OptionWithoutItsValue", {}, {"--budget"}, 100,
     "dosrun: --budget needs a whole number of instructions from 1 to 10^12" + UsageFollows},
};

std::string Substitute(std::string text, const std::string& folder, const std::string& program) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{folder}", folder}, {"{program}", program}}) {
    for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
  }
  return text;
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsInAReportOrAOneLineErrorWithItsExitStatus) {
  const HostileCase& c = GetParam();
  std::string folder = MakeFolder();
  std::string program = folder + "/P.COM";
  std::ofstream(program, std::ios::binary).write(reinterpret_cast<const char*>(c.program.data()),
                                                 static_cast<std::streamsize>(c.program.size()));
  std::vector<std::string> words;
  for (const std::string& w : c.words) words.push_back(Substitute(w, folder, program));
  DosrunRun run = RunDosrun(folder, words);

  EXPECT_EQ(run.status, c.status) << run.err;
  std::string error = Substitute(c.error, folder, program);
  if (error.empty() || error.back() == '\n') {
    EXPECT_EQ(run.err, error);
  } else if (error.size() > UsageFollows.size() && error.substr(error.size() - UsageFollows.size()) == UsageFollows) {
    EXPECT_EQ(run.err.rfind(error, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nmachines: mda "), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err.rfind(error, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.back(), '\n');
  }
  if (!c.stop.empty()) {
    EXPECT_EQ(Field(run.report, "stop"), c.stop) << run.report.substr(0, 400);
    bool ended = c.stop == "\"ended\"";
    EXPECT_EQ(Field(run.report, "exitCode"), ended ? "0" : "null");
    // The report gives the same reason as the line on standard error.
    if (!ended) {
      EXPECT_NE(run.err.find(Field(run.report, "error").substr(1, 40)), std::string::npos);
    }
    if (c.instructions >= 0) {
      EXPECT_EQ(Field(run.report, "instructions"), std::to_string(c.instructions));
    }
  }
  EXPECT_LT(run.seconds, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Programs, Hostile, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileOutput, AVideoWriteLoopKeepsARecordOfBoundedSize) {
  // MOV AX,0B800h; MOV ES,AX; again: STOSB; JMP again (the default budget of 50,000,000 instructions)
  Bytes loop = {0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0xAA, 0xEB, 0xFD};
  std::string folder = MakeFolder();
  std::ofstream(folder + "/P.COM", std::ios::binary).write(reinterpret_cast<const char*>(loop.data()), 8);
  DosrunRun run = RunDosrun(folder, {"--report", folder + "/report.json", folder + "/P.COM"});
  EXPECT_EQ(run.status, 104) << run.err;
  EXPECT_EQ(Field(run.report, "instructions"), "50000000");
  // 12,500,000 writes reach video memory (ES:DI wraps in 64 KiB, half of it
  // above C0000h); the record keeps what fits its 64 MiB.
  uint64_t cut = Cut(run.report, "recordEvents");
  EXPECT_GT(cut, 10'000'000u);
  EXPECT_LT(cut, 12'500'000u);
  EXPECT_LT(run.maxResidentKilobytes, 1L << 20) << "kilobytes";
  EXPECT_LT(run.seconds, 180);
}

TEST(HostileOutput, AProgramThatFloodsStandardOutputPassesItAllOnAndKeepsFourMebibytes) {
  // MOV AH,40h; MOV BX,1; MOV CX,0FFFFh; XOR DX,DX; again: INT 21h; MOV AH,40h; JMP again
  Bytes flood = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0xFF, 0xFF, 0x31, 0xD2, 0xCD, 0x21, 0xB4, 0x40, 0xEB, 0xFA};
  std::string folder = MakeFolder();
  std::ofstream(folder + "/P.COM", std::ios::binary).write(reinterpret_cast<const char*>(flood.data()), 16);
  // Four instructions to set up, then 100 rounds of three: 100 writes of 65,535 bytes.
  DosrunRun run = RunDosrun(folder, {"--budget", "304", "--report", folder + "/report.json", folder + "/P.COM"});
  EXPECT_EQ(run.status, 104) << run.err;
  EXPECT_EQ(run.out.size(), 6'553'500u);
  EXPECT_EQ(Cut(run.report, "standardOutputBytes"), 6'553'500u - 4'194'304u);
  EXPECT_EQ(Cut(run.report, "recordEvents"), 0u);
}

TEST(HostileOutput, AClosedStandardOutputEndsDosrunAsItEndsAnyCommand) {
  // The flood of the test above, to a pipe that nobody reads.
  Bytes flood = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0xFF, 0xFF, 0x31, 0xD2, 0xCD, 0x21, 0xB4, 0x40, 0xEB, 0xFA};
  std::string folder = MakeFolder();
  std::string program = folder + "/P.COM";
  std::ofstream(program, std::ios::binary).write(reinterpret_cast<const char*>(flood.data()), 16);
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  close(pipeFds[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  std::string dosrun = DOSRUN;
  char* argv[] = {dosrun.data(), program.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

TEST(HostileOptions, HelpPrintsTheUsageAndTheExitStatusesOnStandardOutput) {
  std::string folder = MakeFolder();
  DosrunRun run = RunDosrun(folder, {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("usage: dosrun ", 0), 0u) << run.out;
  for (const char* line : {"  100  usage error, or a file that cannot be read or written\n",
                           "  103  a CPU fault: an exception, an invalid instruction, or the CPU emulator failing on it\n",
                           "  106  the time limit ran out\n", "  107  dosrun itself failed\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
}

}  // namespace
