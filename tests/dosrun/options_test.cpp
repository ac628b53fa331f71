// dosrun's command line as ParseOptions reads it: values after "=" or as the
// next word, options only before PROGRAM, "--" ending them, and a one-line
// reason for each mistake; --help and the usage within 79 columns; the exit
// status of each end of a run, as --help lists it; a message kept to one line
// whatever the paths it quotes hold.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dosrun/exit_statuses.h"
#include "dosrun/message.h"
#include "dosrun/options.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

base::Result<dosrun::Request> Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "dosrun");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return dosrun::ParseOptions(static_cast<int>(words.size()), argv.data());
}

// The request as one line of its fields, for comparing with a literal.
std::string Fields(const dosrun::Request& r) {
  std::ostringstream out;
  out << "machine=" << r.machineName << " budget=" << r.budget << " time=" << r.timeLimit.count();
  if (r.memoryTop) out << " top=" << std::hex << std::uppercase << *r.memoryTop << std::dec;
  if (r.processor != emulator::Processor::I80386) out << " cpu=" << emulator::ProcessorName(r.processor);
  if (r.tail) out << " tail=[" << *r.tail << "]";
  for (const dosrun::Key& key : r.keys) out << (key.extended ? " ext:" : " key:") << int(key.code);
  if (r.inputFile) out << " input=" << *r.inputFile;
  if (r.fromStdin) out << " stdin";
  if (r.reportFile) out << " report=" << *r.reportFile;
  if (r.screenshotFile) out << " screenshot=" << *r.screenshotFile;
  out << " program=" << r.program;
  for (const std::string& a : r.arguments) out << " [" << a << "]";
  return out.str();
}

struct ParseCase {
  const char* name;
  std::vector<std::string> words;
  std::string fields;  // of the request, or else
  std::string error = {};  // the reason
};

const std::string Defaults = "machine=vga budget=50000000 time=120";

const ParseCase ParseCases[] = {
    {"ProgramAlone", {"P.COM"}, Defaults + " program=P.COM"},
    {"ValueAfterEqualsSign", {"--budget=5", "P.COM"}, "machine=vga budget=5 time=120 program=P.COM"},
    {"ValueAsTheNextWord", {"--budget", "5", "P.COM"}, "machine=vga budget=5 time=120 program=P.COM"},
    {"AnUnambiguousBeginning", {"--bud=5", "--mach", "cga", "P.COM"}, "machine=cga budget=5 time=120 program=P.COM"},
    {"EveryOption",
     {"--machine=hercules", "--tail= red 5", "--keys", "ab", "--extended-key=3B", "--input", "IN.TXT", "--report",
      "R.JSON", "--screenshot=S.PNG", "--budget=7", "--time-limit", "9", "--memory-top=9000h", "P.EXE"},
     "machine=hercules budget=7 time=9 top=9000 tail=[ red 5] key:97 key:98 ext:59 input=IN.TXT report=R.JSON "
     "screenshot=S.PNG program=P.EXE"},
    {"StandardInput", {"--stdin", "P.COM"}, Defaults + " stdin program=P.COM"},
    {"Processor", {"--cpu=8086", "P.COM"}, Defaults + " cpu=8086 program=P.COM"},
    {"AnEmptyTail", {"--tail=", "P.COM"}, Defaults + " tail=[] program=P.COM"},
    // Everything after PROGRAM is the program's, options and "--" among them.
    {"TheProgramsArguments", {"P.COM", "/?", "--budget=5", "--", "-x"},
     Defaults + " program=P.COM [/?] [--budget=5] [--] [-x]"},
    {"TheProgramsHelp", {"VESTRA.EXE", "--help"}, Defaults + " program=VESTRA.EXE [--help]"},
    {"DoubleDashEndsTheOptions", {"--", "--P.COM", "x"}, Defaults + " program=--P.COM [x]"},
    {"KeysInTheOrderGiven", {"--extended-key", "48", "--keys=x", "--extended-key=50h", "P.COM"},
     Defaults + " ext:72 key:120 ext:80 program=P.COM"},
    {"NoProgram", {}, "", "no program given"},
    {"NoProgramAfterTheOptions", {"--budget=5", "--"}, "", "no program given"},
    {"UnknownOption", {"--frobnicate", "P.COM"}, "", "unknown option --frobnicate"},
    {"UnknownOptionWithAValue", {"--frobnicate=3", "P.COM"}, "", "unknown option --frobnicate"},
    {"UnknownShortOption", {"-x", "P.COM"}, "", "unknown option -x"},
    {"AmbiguousBeginning", {"--m=1", "P.COM"}, "", "ambiguous option --m (--machine, --memory-top)"},
    {"MissingValue", {"--budget"}, "", "--budget needs a whole number of instructions from 1 to 10^12"},
    {"MissingFile", {"--report"}, "", "--report needs a file"},
    {"AValueForAFlag", {"--stdin=yes", "P.COM"}, "", "--stdin takes no value"},
    {"BudgetNotANumber", {"--budget=abc", "P.COM"}, "",
     "--budget needs a whole number of instructions from 1 to 10^12"},
    {"BudgetTooLarge", {"--budget", "1000000000001", "P.COM"}, "",
     "--budget needs a whole number of instructions from 1 to 10^12"},
    {"TimeLimitTooLong", {"--time-limit=86401", "P.COM"}, "",
     "--time-limit needs a whole number of seconds from 1 to 86400"},
    {"ExtendedKeyTooLarge", {"--extended-key=100", "P.COM"}, "", "--extended-key needs a scan code of two hex digits"},
    {"MemoryTopNotHex", {"--memory-top=A00G", "P.COM"}, "", "--memory-top needs a segment of at most four hex digits"},
    {"UnknownMachine", {"--machine=pcjr", "P.COM"}, "", "no machine named pcjr"},
    // Answered only as the one argument, before the options are read.
    {"HelpAmongTheOptions", {"--budget=5", "--help", "P.COM"}, "", "unknown option --help"},
    {"VersionAmongTheOptions", {"--version", "P.COM"}, "", "unknown option --version"},
};

class Options : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Options, GiveTheRequestOrTheReason) {
  const ParseCase& c = GetParam();
  base::Result<dosrun::Request> request = Parse(c.words);
  if (c.error.empty()) {
    ASSERT_TRUE(request) << request.error();
    EXPECT_EQ(Fields(*request), c.fields);
  } else {
    ASSERT_FALSE(request) << Fields(*request);
    EXPECT_EQ(request.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Words, Options, ::testing::ValuesIn(ParseCases), CaseName<ParseCase>);

TEST(OptionTable, EveryOptionTakesItsValueBothWays) {
  for (const dosrun::OptionEntry& entry : dosrun::OptionTable) {
    if (!entry.value) continue;
    std::string name = entry.name;
    std::string value = name == "machine" ? "cga" : name == "cpu" ? "286" : "12";
    base::Result<dosrun::Request> joined = Parse({std::string("--") + entry.name + "=" + value, "P.COM"});
    base::Result<dosrun::Request> apart = Parse({std::string("--") + entry.name, value, "P.COM"});
    ASSERT_TRUE(joined) << entry.name << ": " << joined.error();
    ASSERT_TRUE(apart) << entry.name << ": " << apart.error();
    EXPECT_EQ(Fields(*joined), Fields(*apart)) << entry.name;
    EXPECT_NE(Fields(*joined), Defaults + " program=P.COM") << entry.name << " changed nothing";
  }
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(OptionsText, HelpAndUsageFitIn79Columns) {
  for (const std::string& text : {dosrun::HelpText(), dosrun::UsageText()}) {
    for (const std::string& line : LinesOf(text)) EXPECT_LE(line.size(), 79u) << line;
  }
}

TEST(OptionsText, TheUsageSaysWhatBelongsToTheProgramAndNamesTheMachines) {
  std::string usage = dosrun::UsageText();
  EXPECT_EQ(usage.rfind("usage: dosrun [OPTION]... PROGRAM [ARGUMENT]...\n       dosrun --help | --version\n", 0), 0u)
      << usage;
  EXPECT_NE(usage.find("Everything after PROGRAM belongs to the program"), std::string::npos) << usage;
  EXPECT_NE(usage.find("\nmachines: mda hercules cga "), std::string::npos) << usage;
}

TEST(OptionsText, HelpHasALineForEveryOption) {
  std::string help = dosrun::HelpText();
  for (const char* line : {"\n  --machine=NAME         the PC, one of the machines above (default vga)\n",
                           "\n  --stdin                the program's standard input from this standard input\n",
                           "\n  --screenshot=FILE.png  draw the screen as the run left it to FILE.png\n"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  for (const dosrun::OptionEntry& entry : dosrun::OptionTable) {
    EXPECT_NE(help.find(std::string("\n  --") + entry.name), std::string::npos) << entry.name;
  }
}

struct StatusCase {
  const char* name;
  emulator::Stop stop;
  int status;
  const char* helpLine;
};

const StatusCase StatusCases[] = {
    {"LoadRefused", emulator::Stop::LoadRefused, 101, "\n  101  DOS would not load the program\n"},
    {"UnexpectedInterrupt", emulator::Stop::UnexpectedInterrupt, 102,
     "\n  102  an interrupt the simulated PC has no service for\n"},
    {"CpuFault", emulator::Stop::CpuFault, 103,
     "\n  103  a CPU fault: an exception, an invalid instruction, or the CPU emulator\n       failing on it\n"},
    {"BudgetExhausted", emulator::Stop::BudgetExhausted, 104, "\n  104  the instruction budget ran out\n"},
    {"StoppedWithoutEnd", emulator::Stop::StoppedWithoutEnd, 105,
     "\n  105  the CPU stopped (HLT), or the program waits for a key that nobody types\n"},
    {"TimeLimit", emulator::Stop::TimeLimit, 106, "\n  106  the time limit ran out\n"},
    {"InternalError", emulator::Stop::InternalError, 107, "\n  107  dosrun itself failed\n"},
};

class ExitStatuses : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatuses, AreWhatHelpSaysOfThem) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(dosrun::StatusOf(c.stop), c.status);
  std::string help = dosrun::HelpText();
  EXPECT_NE(help.find(c.helpLine), std::string::npos) << help;
}

INSTANTIATE_TEST_SUITE_P(Stops, ExitStatuses, ::testing::ValuesIn(StatusCases), CaseName<StatusCase>);

TEST(ExitStatusesText, HelpListsTheStatusesOfDosrunsOwnFailures) {
  std::string help = dosrun::HelpText();
  for (const char* line :
       {"\n  100  usage error, a file that cannot be read or written, or standard output\n       failing\n",
        "\n  108  a font file of the screenshot missing or damaged; the report is still\n       written\n"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
}

struct LineCase {
  const char* name;
  std::string text;
  std::string line;
};

const LineCase LineCases[] = {
    {"PlainTextAsItIs", "cannot read P.COM: No such file or directory", "cannot read P.COM: No such file or directory"},
    {"ALineFeed", "cannot read NO\nSUCH.COM", "cannot read NO\\nSUCH.COM"},
    {"CarriageReturnAndTab", "a\rb\tc", "a\\rb\\tc"},
    {"AnEscapeSequence", "clear\x1B[2J", "clear\\x1B[2J"},
    {"NulAndDelete", std::string("a\0b\x7F", 4), "a\\x00b\\x7F"},
    {"ABackslash", "DOS\\PATH", "DOS\\\\PATH"},
    {"Utf8Kept", "r\xC3\xA9sum\xC3\xA9.json", "r\xC3\xA9sum\xC3\xA9.json"},
};

class Messages : public ::testing::TestWithParam<LineCase> {};

TEST_P(Messages, AreOneLine) { EXPECT_EQ(dosrun::OneLine(GetParam().text), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(Texts, Messages, ::testing::ValuesIn(LineCases), CaseName<LineCase>);

}  // namespace
