// dosrun on malformed and hostile programs and options: each ends in a report
// or a one-line error (a usage error with the usage after it) with its
// documented exit status, within its time: the processor time it takes,
// which other work on a busy machine does not stretch, and the wall-clock
// time where its time limit is the point.
// The programs are COM files, loaded at 0800:0100 on the default VGA machine.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/scratch_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct DosrunRun {
  command_run::CommandRun run;
  std::string report;
  double seconds = 0;           // of wall-clock time
  double processorSeconds = 0;  // of dosrun and its children, user and system
};

// The processor time of this process's children that have ended and been
// waited for, theirs included, in seconds.
double ChildrenProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs dosrun with `arguments`; the report, if any, is the folder's report.json.
DosrunRun RunDosrun(const std::string& folder, const std::vector<std::string>& arguments) {
  DosrunRun result;
  double processorBefore = ChildrenProcessorSeconds();
  auto start = std::chrono::steady_clock::now();
  result.run = command_run::RunCommand(DOSRUN, arguments);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.processorSeconds = ChildrenProcessorSeconds() - processorBefore;
  EXPECT_TRUE(result.run.exited) << "dosrun ended by signal " << result.run.signal;
  result.report = scratch_files::Slurp(folder + "/report.json");
  return result;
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
  double seconds = 60;        // the bound of the run's processor time
  // Where the run's time limit is the point, the bound of its wall-clock
  // time; what it has beyond the limit is the margin a busy machine may take.
  double wallSeconds = 0;
};

// A usage error is its line and then the usage.
const std::string UsageFollows = "\nusage: dosrun ";

const Bytes Flood = {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0xFF, 0xFF, 0x31, 0xD2, 0xCD, 0x21, 0xB4, 0x40, 0xEB, 0xFA};
// again: MOV AH,06h; MOV DL,0FFh; INT 21h; JZ again; MOV AX,4C00h; INT 21h
const Bytes KeyPollLoop = {0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21, 0x74, 0xF8, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// again: MOV AH,06h; MOV DL,0FFh; INT 21h; IN AL,DX; JZ again; MOV AX,4C00h; INT 21h
const Bytes KeyPollLoopReadingAPort = {0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21, 0xEC,
                                       0x74, 0xF7, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// MOV AX,0040h; MOV ES,AX; again: MOV AH,06h; MOV DL,0FFh; INT 21h; JNZ done;
// MOV AX,ES:[006Ch]; JMP again; done: MOV AX,4C00h; INT 21h
const Bytes KeyPollLoopReadingTheTicks = {0xB8, 0x40, 0x00, 0x8E, 0xC0, 0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21, 0x75,
                                          0x06, 0x26, 0xA1, 0x6C, 0x00, 0xEB, 0xF2, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
// again: MOV AH,06h; MOV DL,0FFh; INT 21h; DEC AL; JNZ again; MOV AX,4C00h; INT 21h:
// polls until it reads a byte 01h, which its own bytes, as its input, do not hold.
const Bytes KeyPollUntil01h = {0xB4, 0x06, 0xB2, 0xFF, 0xCD, 0x21, 0xFE, 0xC8, 0x75, 0xF6, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
const Bytes LineFeeds = {0xB8, 0x00, 0x10, 0x8E, 0xC0, 0x8E, 0xD8, 0x31, 0xFF, 0xB9, 0xFF, 0xFF, 0xB0, 0x0A, 0xF3,
                         0xAA, 0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0xFF, 0xFF, 0x31, 0xD2, 0xCD, 0x21, 0xEB, 0xF2};

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::string ReportOf = "--report";
// `words` after the longest time limit, for a run of seconds that its budget
// or a fault ends: dosrun's time limit is of wall-clock time, which a busy
// machine stretches, and the default one (two minutes) must not end it.
std::vector<std::string> WithTheLongestTimeLimit(std::vector<std::string> words) {
  words.insert(words.begin(), {"--time-limit", "86400"});
  return words;
}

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
    // fills its own segment, code included, with STOSB (AAh); those run on, storing over the code
    // ahead of them, to the end of the segment, where the last instruction needs a byte past it.
    {"OverwritesItsOwnSegment",
     {0xBB, 0x00, 0x08, 0x8E, 0xC3, 0x31, 0xFF, 0xB9, 0x00, 0x80, 0xB8, 0xAA, 0xAA, 0xF3, 0xAB, 0xB8, 0x00, 0x4C,
      0xCD, 0x21},
     WithTheLongestTimeLimit({ReportOf, "{folder}/report.json", "{program}"}), 103,
     "dosrun: CPU fault: CPU exception 0Dh: the instruction at 0800:FFFF runs past the end of its segment\n",
     "\"CPU fault\"", -1, 180},
    // MOV AL,90h; again: MOV [0108h],AL; NOP; NOP; NOP; NOP; JMP again: rewrites a NOP of the code
    // it runs, so unicorn translates that code again and again; when its buffer for translated code
    // is full, unicorn 2.0.1 crashes.
    {"RewritesTheCodeItRuns", {0xB0, 0x90, 0xA2, 0x08, 0x01, 0x90, 0x90, 0x90, 0x90, 0xEB, 0xF7},
     WithTheLongestTimeLimit({"--budget", "20000000", ReportOf, "{folder}/report.json", "{program}"}), 103,
     "dosrun: CPU fault: the CPU emulator failed (signal 11, Segmentation fault) on the instruction at 0800:",
     "\"CPU fault\"", -1, 300},
    {"OverwritesItsOwnSegmentWithinATimeLimit",
     {0xBB, 0x00, 0x08, 0x8E, 0xC3, 0x31, 0xFF, 0xB9, 0x00, 0x80, 0xB8, 0xAA, 0xAA, 0xF3, 0xAB, 0xB8, 0x00, 0x4C,
      0xCD, 0x21},
     {"--time-limit", "1", ReportOf, "{folder}/report.json", "{program}"}, 106,
     "dosrun: time limit exhausted: the time limit of 1000 ms ran out at ", "\"time limit exhausted\"", -1, 30, 30},
    // The time limit holds for the whole of dosrun, whatever the program keeps it busy with: the
    // limit of 2 s, the second a run may take past it, and 1.5 s for a busy machine.
    // MOV AX,1000h; MOV ES,AX; MOV DS,AX; XOR DI,DI; MOV CX,0FFFFh; MOV AL,0Ah; REP STOSB;
    // again: MOV AH,40h; MOV BX,1; MOV CX,0FFFFh; XOR DX,DX; INT 21h; JMP again: 65,535 line
    // feeds a call, each one past the last row a scroll of the screen.
    {"LineFeedsWithinATimeLimit", LineFeeds, {"--time-limit", "2", ReportOf, "{folder}/report.json", "{program}"},
     106, "dosrun: time limit exhausted: the time limit of 2000 ms ran out at ", "\"time limit exhausted\"", -1, 30,
     4.5},
    // The same on a screen of 256 rows of 255 columns, as the data area says (MOV AX,0040h;
    // MOV ES,AX; MOV WORD ES:[004Ah],00FFh; MOV BYTE ES:[0084h],0FFh first): each scroll
    // moves 65,280 cells.
    {"LineFeedsOnAHugeScreenWithinATimeLimit",
     Joined({{0xB8, 0x40, 0x00, 0x8E, 0xC0, 0x26, 0xC7, 0x06, 0x4A, 0x00, 0xFF, 0x00, 0x26, 0xC6, 0x06, 0x84, 0x00,
              0xFF},
             LineFeeds}),
     {"--time-limit", "2", ReportOf, "{folder}/report.json", "{program}"}, 106,
     "dosrun: time limit exhausted: the time limit of 2000 ms ran out at ", "\"time limit exhausted\"", -1, 30, 4.5},
    // MOV EAX,0D8FFD8FFh; MOV EBX,EAX; ... MOV EBP,EAX; again: PUSHAD; JMP again: the stack
    // fills with FF D8, a far CALL through a register at every other byte, each a new place
    // that unicorn must not translate.
    {"FarCallsPushedWithinATimeLimit",
     {0x66, 0xB8, 0xFF, 0xD8, 0xFF, 0xD8, 0x66, 0x89, 0xC3, 0x66, 0x89, 0xC1, 0x66, 0x89, 0xC2, 0x66, 0x89, 0xC6,
      0x66, 0x89, 0xC7, 0x66, 0x89, 0xC5, 0x66, 0x60, 0xEB, 0xFC},
     {"--time-limit", "2", ReportOf, "{folder}/report.json", "{program}"}, 106,
     "dosrun: time limit exhausted: the time limit of 2000 ms ran out at ", "\"time limit exhausted\"", -1, 30, 4.5},
    // Its help waits for a key; with none to come, the wait ends at once.
    {"VestraHelpWithNoKeys", {}, {"--cpu", "8086", ReportOf, "{folder}/report.json", VestraPath, "/?"}, 105,
     "dosrun: stopped without ending: the program waits for a key that nobody types\n",
     "\"stopped without ending\"", -1, 5},
    {"KeyPollLoop", KeyPollLoop, {"--budget", "4000000", "{program}"}, 105,
     "dosrun: stopped without ending: the program waits for a key that nobody types\n", {}, -1, 5},
    // Input redirected from a file: past its end, each poll finds the end-of-file byte again.
    {"KeyPollLoopOnInputAtItsEnd", KeyPollUntil01h, {"--input", "{folder}/P.COM", "{program}"}, 105,
     "dosrun: stopped without ending: the program waits for a key that nobody types\n", {}, -1, 5},
    // Five instructions a poll, a port read among them: a quadratic cost would take hours here.
    {"KeyPollLoopReadingAPort", KeyPollLoopReadingAPort,
     WithTheLongestTimeLimit({"--budget", "4000000", "{program}"}), 104,
     "dosrun: instruction budget exhausted: the budget of 4000000 instructions ran out at 0800:0100\n"},
    // A timed wait: it reads the tick count between its polls.
    {"KeyPollLoopReadingTheTicks", KeyPollLoopReadingTheTicks,
     WithTheLongestTimeLimit({"--budget", "4000000", "{program}"}), 104,
     "dosrun: instruction budget exhausted: the budget of 4000000 instructions ran out at 0800:0109\n"},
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
    // The BIOS writes FF D8 at B800:0000 (INT 10h AH=06h blanks the screen in attribute D8h,
    // AH=0Eh puts FFh at the cursor, homed with AH=02h), and the program jumps there: the far
    // CALL through a register that unicorn 2.0.1 would abort on, written by the machine.
    {"FarCallTheBiosWrites",
     {0xB8, 0x00, 0x06, 0xB7, 0xD8, 0x31, 0xC9, 0xBA, 0x4F, 0x18, 0xCD, 0x10, 0xB4, 0x02, 0xB7, 0x00, 0x31, 0xD2,
      0xCD, 0x10, 0xB8, 0xFF, 0x0E, 0xCD, 0x10, 0xEA, 0x00, 0x00, 0x00, 0xB8},
     {ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: invalid instruction: far CALL or JMP with a register operand (FF /3, FF /5) at B800:0000\n",
     "\"CPU fault\"", 12},
    // CALL 0800:010Ah; MOV AX,4C09h; INT 21h; RETF.
    {"FarCallAndReturn", {0x9A, 0x0A, 0x01, 0x00, 0x08, 0xB8, 0x09, 0x4C, 0xCD, 0x21, 0xCB}, {"{program}"}, 9},
    // Unicorn stops on INT 06h as on an invalid opcode; it is the software interrupt it reads as.
    {"Int06hIsNotAnInvalidInstruction", {0xCD, 0x06}, {"{program}"}, 102,
     "dosrun: unexpected interrupt: INT 06h with AX=0000h has no service, at 0800:0100\n"},
    // MOV BYTE [0FFFEh],0B8h; JMP 0FFFEh: the MOV AX there has its immediate past offset FFFFh.
    {"InstructionAcrossTheEndOfItsSegment", {0xC6, 0x06, 0xFE, 0xFF, 0xB8, 0xE9, 0xF6, 0xFE},
     {ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: CPU exception 0Dh: the instruction at 0800:FFFE runs past the end of its segment\n",
     "\"CPU fault\"", 2},
    // MOV EBX,10000h; MOV AL,[EBX]: a 32-bit offset past the end of the data segment.
    {"AddressPastTheEndOfItsSegment", {0x66, 0xBB, 0x00, 0x00, 0x01, 0x00, 0x67, 0x8A, 0x03},
     {ReportOf, "{folder}/report.json", "{program}"}, 103,
     "dosrun: CPU fault: CPU exception 0Dh: the instruction at 0800:0106 reads past the end of its segment\n",
     "\"CPU fault\"", 2},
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
  std::string folder = scratch_files::MakeFolder("hostile");
  std::string program = folder + "/P.COM";
  scratch_files::WriteProgram(program, c.program);
  std::vector<std::string> words;
  for (const std::string& w : c.words) words.push_back(Substitute(w, folder, program));
  DosrunRun dosrun = RunDosrun(folder, words);
  const std::string& errors = dosrun.run.errors;

  EXPECT_EQ(dosrun.run.exitCode, c.status) << errors;
  std::string error = Substitute(c.error, folder, program);
  if (error.empty() || error.back() == '\n') {
    EXPECT_EQ(errors, error);
  } else if (error.size() > UsageFollows.size() && error.substr(error.size() - UsageFollows.size()) == UsageFollows) {
    EXPECT_EQ(errors.rfind(error, 0), 0u) << errors;
    EXPECT_NE(errors.find("\nmachines: mda "), std::string::npos) << errors;
  } else {
    EXPECT_EQ(errors.rfind(error, 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.back(), '\n');
  }
  if (!c.stop.empty()) {
    EXPECT_EQ(Field(dosrun.report, "stop"), c.stop) << dosrun.report.substr(0, 400);
    bool ended = c.stop == "\"ended\"";
    EXPECT_EQ(Field(dosrun.report, "exitCode"), ended ? "0" : "null");
    // The report gives the same reason as the line on standard error.
    if (!ended) {
      EXPECT_NE(errors.find(Field(dosrun.report, "error").substr(1, 40)), std::string::npos);
    }
    if (c.instructions >= 0) {
      EXPECT_EQ(Field(dosrun.report, "instructions"), std::to_string(c.instructions));
    }
  }
  EXPECT_LT(dosrun.processorSeconds, c.seconds) << "seconds of processor time";
  if (c.wallSeconds > 0) {
    EXPECT_LT(dosrun.seconds, c.wallSeconds) << "seconds of wall-clock time";
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Hostile, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileOutput, AVideoWriteLoopKeepsARecordOfBoundedSize) {
  // MOV AX,0B800h; MOV ES,AX; again: STOSB; JMP again (the default budget of 50,000,000 instructions)
  std::string folder = scratch_files::MakeFolder("hostile");
  scratch_files::WriteProgram(folder + "/P.COM", {0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0xAA, 0xEB, 0xFD});
  DosrunRun dosrun =
      RunDosrun(folder, WithTheLongestTimeLimit({"--report", folder + "/report.json", folder + "/P.COM"}));
  EXPECT_EQ(dosrun.run.exitCode, 104) << dosrun.run.errors;
  EXPECT_EQ(Field(dosrun.report, "instructions"), "50000000");
  // 12,500,000 writes reach video memory (ES:DI wraps in 64 KiB, half of it
  // above C0000h); the record keeps what fits its 64 MiB.
  uint64_t cut = Cut(dosrun.report, "recordEvents");
  EXPECT_GT(cut, 10'000'000u);
  EXPECT_LT(cut, 12'500'000u);
  // The largest of this test's processes: dosrun and its children, no more.
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  EXPECT_LT(usage.ru_maxrss, 1L << 20) << "kilobytes";
  EXPECT_LT(dosrun.processorSeconds, 180) << "seconds of processor time";
}

TEST(HostileOutput, AProgramThatFloodsStandardOutputPassesItAllOnAndKeepsFourMebibytes) {
  // MOV AH,40h; MOV BX,1; MOV CX,0FFFFh; XOR DX,DX; again: INT 21h; MOV AH,40h; JMP again
  std::string folder = scratch_files::MakeFolder("hostile");
  scratch_files::WriteProgram(folder + "/P.COM", Flood);
  // Four instructions to set up, then 100 rounds of three: 100 writes of 65,535 bytes.
  DosrunRun dosrun = RunDosrun(
      folder, WithTheLongestTimeLimit({"--budget", "304", "--report", folder + "/report.json", folder + "/P.COM"}));
  EXPECT_EQ(dosrun.run.exitCode, 104) << dosrun.run.errors;
  EXPECT_EQ(dosrun.run.output.size(), 6'553'500u);
  EXPECT_EQ(Cut(dosrun.report, "standardOutputBytes"), 6'553'500u - 4'194'304u);
  EXPECT_EQ(Cut(dosrun.report, "recordEvents"), 0u);
}

TEST(HostileOutput, AClosedStandardOutputEndsDosrunAsItEndsAnyCommand) {
  std::string folder = scratch_files::MakeFolder("hostile");
  scratch_files::WriteProgram(folder + "/P.COM", Flood);
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, {folder + "/P.COM"}, [] {
    // Standard output into a pipe that nobody reads.
    int fds[2];
    if (pipe(fds) != 0) _exit(126);
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
  });
  EXPECT_FALSE(run.exited) << "exit status " << run.exitCode << ": " << run.errors;
  EXPECT_EQ(run.signal, SIGPIPE);
}

// MOV AX,0040h; MOV ES,AX; MOV BYTE ES:[0062h],0FFh; MOV WORD ES:[004Ch],0FFFFh: the
// displayed page FFh, of FFFFh bytes each. The BIOS forms FF * FFFF = FEFF01h in 16 bits, so
// the displayed page is at B800:FF01, and its cells run on to B800:FFFF and from B800:0000.
const Bytes FarPage = {0xB8, 0x40, 0x00, 0x8E, 0xC0, 0x26, 0xC6, 0x06, 0x62,
                       0x00, 0xFF, 0x26, 0xC7, 0x06, 0x4C, 0x00, 0xFF, 0xFF};
const Bytes EndThroughDos = {0xB8, 0x00, 0x4C, 0xCD, 0x21};

// The first row of the report's screen text.
std::string FirstRow(const std::string& report) {
  std::smatch m;
  std::regex row("\"text\": \\[\n      \"([^\"]*)\"");
  return std::regex_search(report, m, row) ? m[1].str() : "(missing)";
}

struct FarPageCase {
  const char* name;
  Bytes call;  // of the BIOS, on the far page
  std::string firstRow;
};

void PrintTo(const FarPageCase& c, std::ostream* os) { *os << c.name; }

class AFarDisplayedPage : public ::testing::TestWithParam<FarPageCase> {};

TEST_P(AFarDisplayedPage, IsWhereTheBiosFormulaPutsItInsideTheMachine) {
  std::string folder = scratch_files::MakeFolder("hostile");
  scratch_files::WriteProgram(folder + "/P.COM", Joined({FarPage, GetParam().call, EndThroughDos}));
  std::string before;
  for (int run = 0; run < 2; ++run) {
    DosrunRun dosrun = RunDosrun(folder, {"--report", folder + "/report.json", folder + "/P.COM"});
    EXPECT_EQ(dosrun.run.exitCode, 0) << dosrun.run.errors;
    EXPECT_EQ(Field(dosrun.report, "stop"), "\"ended\"");
    EXPECT_NE(dosrun.report.find("\n  \"screen\": {\"page\": 255, \"rows\": 25, \"columns\": 80, \"segment\": \"B800\","),
              std::string::npos);
    EXPECT_EQ(FirstRow(dosrun.report), GetParam().firstRow);
    if (run == 1) EXPECT_EQ(dosrun.report, before) << "the same end state every run";
    before = dosrun.report;
  }
}

// `count` times `escape`, as the report writes a byte outside printable ASCII.
std::string Escapes(int count, const char* escape) {
  std::string text;
  for (int i = 0; i < count; ++i) text += escape;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AFarDisplayedPage,
    ::testing::Values(
        // MOV AX,0E41h; INT 10h: an A at B800:FF01, past the 32 KiB a mode set clears.
        FarPageCase{"Teletype", {0xB8, 0x41, 0x0E, 0xCD, 0x10}, "A" + Escapes(79, "\\u0000")},
        // MOV AX,0E41h; INT 10h; MOV AX,0601h; MOV BH,1Eh; XOR CX,CX; MOV DX,184Fh; INT 10h:
        // row 0 takes row 1, B800:FFA1 on: 47 cells of zeros to FFFFh, a character there whose
        // attribute wraps to B800:0000, then page 0's blanks (20h 07h) read one byte late.
        FarPageCase{"TeletypeThenScroll",
                    {0xB8, 0x41, 0x0E, 0xCD, 0x10, 0xB8, 0x01, 0x06, 0xB7, 0x1E, 0x31, 0xC9, 0xBA, 0x4F, 0x18, 0xCD,
                     0x10},
                    Escapes(48, "\\u0000") + Escapes(32, "\\u0007")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AWriteToAHandle, FromFFFFhFFFFhTakesTheBytesWithTheOffsetWrappingInTheSegment) {
  // MOV AX,0FFFFh; MOV DS,AX; MOV BYTE [0FFFFh],'A'; MOV BYTE [0],'B'; MOV BYTE [0FFFDh],'Z';
  // MOV DX,AX; MOV CX,AX; MOV BX,1; MOV AH,40h; INT 21h; MOV AX,4C00h; INT 21h
  const Bytes program = {0xB8, 0xFF, 0xFF, 0x8E, 0xD8, 0xC6, 0x06, 0xFF, 0xFF, 0x41, 0xC6, 0x06, 0x00,
                         0x00, 0x42, 0xC6, 0x06, 0xFD, 0xFF, 0x5A, 0x89, 0xC2, 0x89, 0xC1, 0xBB, 0x01,
                         0x00, 0xB4, 0x40, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  std::string folder = scratch_files::MakeFolder("hostile");
  scratch_files::WriteProgram(folder + "/P.COM", program);
  // FFFF:FFFF, then FFFF:0000 to FFFF:FFFD: the top of the first MiB and the
  // high memory area, where nothing else was written.
  const std::string expected = "AB" + std::string(65532, '\0') + "Z";
  for (int run = 0; run < 2; ++run) {
    DosrunRun dosrun = RunDosrun(folder, {folder + "/P.COM"});
    EXPECT_EQ(dosrun.run.exitCode, 0) << dosrun.run.errors;
    EXPECT_EQ(dosrun.run.output.size(), 65535u);
    EXPECT_TRUE(dosrun.run.output == expected) << "run " << run;
  }
}

TEST(HostileOptions, HelpPrintsTheUsageAndTheExitStatusesOnStandardOutput) {
  command_run::CommandRun run = command_run::RunCommand(DOSRUN, {"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output.rfind("usage: dosrun ", 0), 0u) << run.output;
  for (const char* line : {"  100  usage error, a file that cannot be read or written, or standard output\n"
                           "       failing\n",
                           "  103  a CPU fault: an exception, an invalid instruction, or the CPU emulator\n"
                           "       failing on it\n",
                           "  106  the time limit ran out\n", "  107  dosrun itself failed\n"}) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line;
  }
}

}  // namespace
