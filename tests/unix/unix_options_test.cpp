// `--help` and `--version` of the built commands tinct, vestra and dosrun, run
// as subprocesses: answered on standard output with exit code 0 when each is
// the one argument, with no escape sequence and nothing sent to the terminal;
// any other command line still reaches the DOS program as its command tail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/expected_texts.h"
#include "tests/tinct/expected_texts.h"

namespace {

const std::string Tinct = TINCT_COMMAND;
const std::string Vestra = VESTRA_COMMAND;
const std::string Dosrun = DOSRUN_COMMAND;
const std::string TinctExe = std::string(DOS_OUTPUT_DIR) + "/TINCT.EXE";

using expected_texts::VestraBanner;
const std::string& TinctError = tinct_tests::ErrorBytes;

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Where the command's standard output goes, and what its terminal is.
enum class Setting {
  PipeNoTerminal,    // standard output a pipe, no controlling terminal
  PipeOnATerminal,   // standard output a pipe; a pseudo-terminal is the controlling
                     // terminal and standard input
  FullDisk,          // standard output /dev/full, no controlling terminal
};

// What reached a pseudo-terminal whose master is in packet mode: the bytes
// written to it, and whether its modes changed (the master hears of a change
// of flow control, which raw mode switches off and its undoing on again).
struct TerminalSeen {
  std::string bytes;
  bool modesChanged = false;
};

struct CommandRun : command_run::CommandRun {
  TerminalSeen terminal;
};

// Written to the terminal by the test once the command has ended: through
// the terminal in order, after everything the command sent it.
const std::string Drained = "[the test has read everything before this]";

// What reached the terminal, read until the bytes that `slave` is given after
// the command's (for at most ten seconds, however busy the machine).
TerminalSeen drain(int master, int slave) {
  TerminalSeen seen;
  if (::write(slave, Drained.data(), Drained.size()) != static_cast<ssize_t>(Drained.size())) {
    ADD_FAILURE() << "cannot write to the terminal";
    return seen;
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[4096];
  for (;;) {
    size_t end = seen.bytes.find(Drained);
    if (end != std::string::npos) {
      seen.bytes.erase(end);
      return seen;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd ready{master, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    if (buffer[0] == TIOCPKT_DATA) seen.bytes.append(buffer + 1, static_cast<size_t>(got - 1));
    else seen.modesChanged = true;
  }
  ADD_FAILURE() << "the terminal's bytes did not all come: " << seen.bytes;
  return seen;
}

CommandRun runCommand(const std::string& program, const std::vector<std::string>& arguments,
                      Setting setting = Setting::PipeNoTerminal) {
  CommandRun run;
  int master = -1, slave = -1;
  if (setting == Setting::PipeOnATerminal) {
    int packets = 1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || ::ioctl(master, TIOCPKT, &packets) != 0) {
      ADD_FAILURE() << "no pseudo-terminal in packet mode";
      return run;
    }
  }
  static_cast<command_run::CommandRun&>(run) = command_run::RunCommand(program, arguments, [&] {
    ::setsid();
    if (setting == Setting::PipeOnATerminal) {
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, STDIN_FILENO);
      ::close(master);
    }
    if (setting == Setting::FullDisk) ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
  });
  if (master >= 0) {
    run.terminal = drain(master, slave);
    ::close(master);
    ::close(slave);
  }
  return run;
}

// --- The options answered --------------------------------------------------------------

struct Command {
  const char* name;
  std::string path;
  const char* usageStart;  // how the usage text begins
};

void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

const Command Commands[] = {
    {"tinct", Tinct, "Usage: tinct COLOUR [BEEPS]\n"},
    {"vestra", Vestra, "Usage: vestra [/1] [/2] [/3] [/4] [/R1] [/R2] [/R3] [/R4]\n"},
    {"dosrun", Dosrun, "usage: dosrun [OPTION]... PROGRAM [ARGUMENT]...\n"},
};

class UnixOptions : public testing::TestWithParam<Command> {};

// Plain text for a terminal or a pager: printable ASCII and line feeds only.
testing::AssertionResult IsPlainText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '\n' && (c < 0x20 || c > 0x7E)) {
      return testing::AssertionFailure() << "byte " << int(c) << " at " << i << " in:\n" << text;
    }
  }
  return testing::AssertionSuccess();
}

TEST_P(UnixOptions, HelpIsTheUsageOnStandardOutputWithExitCodeZero) {
  const Command& c = GetParam();
  CommandRun run = runCommand(c.path, {"--help"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output.rfind(c.usageStart, 0), 0u) << run.output;
  EXPECT_NE(run.output.find("--version"), std::string::npos) << "the usage names --version";
  EXPECT_NE(run.output.find(std::string("man ") + c.name), std::string::npos) << "the usage points to the manual";
  ASSERT_FALSE(run.output.empty());
  EXPECT_EQ(run.output.back(), '\n');
  EXPECT_TRUE(IsPlainText(run.output));
}

// As GNU programs give it: the name and version, the copyright, the licence,
// no warranty.
TEST_P(UnixOptions, VersionIsTheNameTheProjectVersionTheCopyrightAndTheLicence) {
  const Command& c = GetParam();
  CommandRun run = runCommand(c.path, {"--version"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, std::string(c.name) + " (Tinct and Vestra) " + PROJECT_VERSION + "\n" +
                            "Copyright (C) 2026 the Tinct and Vestra Project\n"
                            "License MIT: <https://opensource.org/license/mit>\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n");
}

TEST_P(UnixOptions, AnOutputThatRefusesTheTextIsAFailure) {
  const Command& c = GetParam();
  for (const char* option : {"--help", "--version"}) {
    CommandRun run = runCommand(c.path, {option}, Setting::FullDisk);
    ASSERT_TRUE(run.exited) << option;
    EXPECT_EQ(run.exitCode, 1) << option;
    EXPECT_EQ(run.errors, std::string(c.name) + ": cannot write to standard output\n") << option;
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, UnixOptions, testing::ValuesIn(Commands),
                         [](const testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

// With a terminal there: the answer goes to standard output, nothing at all to
// the terminal, and its modes stay; the program's own help, in the same
// setting, clears that terminal and takes its keys raw.
TEST(UnixOptionsOnATerminal, TheAnswersLeaveTheTerminalAlone) {
  for (const std::string& path : {Tinct, Vestra, Dosrun}) {
    for (const char* option : {"--help", "--version"}) {
      CommandRun run = runCommand(path, {option}, Setting::PipeOnATerminal);
      ASSERT_TRUE(run.exited) << path << " " << option;
      EXPECT_EQ(run.exitCode, 0) << path << " " << option;
      EXPECT_FALSE(run.output.empty()) << path << " " << option;
      EXPECT_EQ(run.terminal.bytes, "") << path << " " << option;
      EXPECT_FALSE(run.terminal.modesChanged) << path << " " << option;
    }
  }
  CommandRun help = runCommand(Tinct, {"/?"}, Setting::PipeOnATerminal);
  ASSERT_TRUE(help.exited);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.terminal.bytes.find('\x1b'), std::string::npos) << "TINCT /? clears the terminal";
  EXPECT_TRUE(help.terminal.modesChanged) << "TINCT /? takes the keys raw";
}

// --- Everything else is the program's command tail ------------------------------------

struct TailCase {
  const char* name;
  std::string program;
  std::vector<std::string> arguments;
  std::string output;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.name; }

class NotAnOption : public testing::TestWithParam<TailCase> {};

TEST_P(NotAnOption, ReachesTheProgram) {
  const TailCase& c = GetParam();
  CommandRun run = runCommand(c.program, c.arguments);
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, c.output);
}

const TailCase TailCases[] = {
    // " --HELP EXTRA": the colour word is --HELP, not a colour.
    {"TinctHelpWithMore", Tinct, {"--help", "extra"}, TinctError},
    {"TinctVersionWithMore", Tinct, {"--version", "red"}, TinctError},
    {"TinctHelpInCapitals", Tinct, {"--HELP"}, TinctError},
    {"TinctShortHelp", Tinct, {"-h"}, TinctError},
    {"TinctVersionTwice", Tinct, {"--version", "--version"}, TinctError},
    {"TinctHelpAndVersionInOneArgument", Tinct, {"--help --version"}, TinctError},
    {"VestraHelpWithASwitch", Vestra, {"--help", "/1"}, Lines({VestraBanner, "COM1 added", ""})},
    {"VestraVersionWithASwitch", Vestra, {"/r2", "--version"}, Lines({VestraBanner, "COM2 removed", ""})},
    {"VestraHelpInCapitals", Vestra, {"--HELP"}, Lines({VestraBanner, ""})},
    // After the program's name every argument is the DOS program's.
    {"DosrunHelpAfterTheProgram", Dosrun, {TinctExe, "--help"}, TinctError},
    {"DosrunVersionAfterTheProgram", Dosrun, {TinctExe, "--version"}, TinctError},
};

INSTANTIATE_TEST_SUITE_P(Tails, NotAnOption, testing::ValuesIn(TailCases),
                         [](const testing::TestParamInfo<TailCase>& info) { return std::string(info.param.name); });

TEST(NotAnOption, TinctQuestionMarkShowsTinctsOwnHelp) {
  CommandRun run = runCommand(Tinct, {"/?"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  size_t titleEnd = run.output.find("\r\n");
  ASSERT_NE(titleEnd, std::string::npos) << run.output;
  EXPECT_NE(run.output.substr(0, titleEnd).find("TINCT"), std::string::npos);
  EXPECT_EQ(run.output.substr(titleEnd + 2), Lines(expected_texts::TinctHelpAfterTitle));
}

TEST(NotAnOption, VestraQuestionMarkShowsVestrasOwnHelpPages) {
  // Standard input at its end: the key wait between the pages ends at once.
  CommandRun run = runCommand(Vestra, {"/?"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  std::string start = VestraBanner + "\r\n";
  ASSERT_EQ(run.output.rfind(start, 0), 0u) << run.output;
  size_t pageOne = run.output.find("\r\n", start.size()) + 2;  // after the title line
  EXPECT_EQ(run.output.substr(pageOne, Lines(expected_texts::VestraPageOneAfterTitle).size()),
            Lines(expected_texts::VestraPageOneAfterTitle));
  EXPECT_NE(run.output.find("DISCLAIMER"), std::string::npos) << "page 2 follows";
}

TEST(NotAnOption, DosrunHelpAmongItsOptionsIsAnUnknownOption) {
  CommandRun run = runCommand(Dosrun, {"--machine", "cga", "--help"});
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 100);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors.rfind("dosrun: unknown option --help\nusage: dosrun ", 0), 0u) << run.errors;
}

}  // namespace
