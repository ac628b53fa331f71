// The native commands on a real terminal, as a user sees them: each case runs
// in a private tmux server and reads the pane back.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <gtest/gtest.h>

#include "tests/support/case_table.h"
#include "tests/support/expected_texts.h"
#include "tests/terminal/tmux_session.h"

namespace terminal_test {
namespace {

using namespace std::chrono_literals;
using case_table::CaseName;
using case_table::PrintTo;

const std::string Tinct = std::string("'") + TINCT_PATH + "'";
const std::string Vestra = std::string("'") + VESTRA_PATH + "'";
const std::string FullBlock = "\xe2\x96\x88";
constexpr auto CommandLimit = 20s;

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Rows 1 to 23 of the pane solid with full blocks in the bright colour
// `foreground` on black, as TINCT paints them.
void expectPaintedRows(TmuxSession& session, int foreground) {
  auto rows = ParseCapture(session.capture(true));
  ASSERT_GE(rows.size(), 23u);
  for (int row = 0; row < 23; ++row) {
    ASSERT_EQ(rows[row].size(), 80u) << "row " << row + 1;
    for (int column = 0; column < 80; ++column) {
      const Cell& cell = rows[row][column];
      ASSERT_EQ(cell.glyph, FullBlock) << "row " << row + 1 << " column " << column + 1;
      ASSERT_EQ(cell.foreground, foreground) << "row " << row + 1 << " column " << column + 1;
      ASSERT_EQ(cell.background, 40) << "row " << row + 1 << " column " << column + 1;
    }
  }
}

// The process `name` started by the pane's shell, or 0.
int childNamed(int parent, const std::string& name) {
  DIR* proc = opendir("/proc");
  int found = 0;
  while (dirent* entry = readdir(proc)) {
    int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int ppid = 0;
    char state;
    std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid);
    if (ppid == parent && line.substr(open + 1, close - open - 1) == name) found = pid;
  }
  closedir(proc);
  return found;
}

std::string sttyOf(const std::string& tty) {
  return RunProgram({"sh", "-c", "stty -a < " + tty}).output;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Waits until the pane shows exactly `expected`; false if it never does.
bool waitForLines(TmuxSession& session, const std::vector<std::string>& expected) {
  return waitUntil([&] { return session.lines() == expected; }, CommandLimit);
}

bool keysRaw(TmuxSession& session) {
  std::string modes = sttyOf(session.paneTty());
  return modes.find("-icanon") != std::string::npos && modes.find("-echo ") != std::string::npos;
}

// The top left `columns` x `rows` of what a pane showed, as a pane of that
// size shows it; trailing blanks cut.
std::vector<std::string> topLeft(const std::vector<std::string>& lines, size_t columns, size_t rows) {
  std::vector<std::string> out;
  for (size_t row = 0; row < rows; ++row) {
    std::string line = row < lines.size() ? lines[row].substr(0, columns) : "";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
  }
  return out;
}

void resize(TmuxSession& session, int columns, int rows) {
  session.tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// --- Painting --------------------------------------------------------------

struct PaintCase {
  const char* name;
  const char* word;
  int foreground;  // SGR code of the bright colour
};

class Paint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(Paint, RowsOneToTwentyThreeInTheBrightColourAndTheCursorOnRowTwentyFour) {
  TmuxSession session(80, 25, Tinct + " " + GetParam().word);
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  ASSERT_NO_FATAL_FAILURE(expectPaintedRows(session, GetParam().foreground));
  std::vector<std::string> lines = session.lines();
  for (size_t row = 23; row < lines.size(); ++row) EXPECT_EQ(lines[row], "") << "row " << row + 1;
  EXPECT_EQ(session.cursorRow(), 23);
  EXPECT_EQ(session.cursorColumn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Colours, Paint,
                         ::testing::Values(PaintCase{"LowerCaseRed", "red", 91}, PaintCase{"CapitalBlue", "BLUE", 94},
                                           PaintCase{"LetterG", "g", 92}, PaintCase{"CapitalisedYellow", "Yellow", 93},
                                           PaintCase{"LetterW", "w", 97}),
                         CaseName<PaintCase>);

struct SizeCase {
  const char* name;
  int columns, rows;
  int shownColumns, shownRows;  // of the painted rows
  int cursorRow;
};

class SmallAndLargeTerminals : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SmallAndLargeTerminals, ShowPageZeroAtTheTopLeftAsFarAsItFits) {
  const SizeCase& size = GetParam();
  TmuxSession session(size.columns, size.rows, Tinct + " red");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  std::vector<std::string> lines = session.lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(size.rows));
  for (int row = 0; row < size.rows; ++row) {
    std::string expected = row < size.shownRows ? repeat(FullBlock, size.shownColumns) : "";
    EXPECT_EQ(lines[row], expected) << "row " << row + 1;
  }
  EXPECT_EQ(session.cursorRow(), size.cursorRow);
  EXPECT_EQ(session.cursorColumn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallAndLargeTerminals,
                         ::testing::Values(SizeCase{"Small40x10", 40, 10, 40, 10, 9},
                                           SizeCase{"Large100x30", 100, 30, 80, 23, 23}),
                         CaseName<SizeCase>);

// In a locale without UTF-8 (LC_ALL=C) the terminal gets ASCII alone: each
// full block a blank cell on a background of its colour.
TEST(Paint, WithoutUtf8TheBlocksAreBlankCellsOnTheBrightColour) {
  TmuxSession session(80, 25, "LC_ALL=C " + Tinct + " red");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  auto rows = ParseCapture(session.capture(true, true));
  ASSERT_GE(rows.size(), 23u);
  for (int row = 0; row < 23; ++row) {
    ASSERT_EQ(rows[row].size(), 80u) << "row " << row + 1;
    for (int column = 0; column < 80; ++column) {
      const Cell& cell = rows[row][column];
      ASSERT_EQ(cell.glyph, " ") << "row " << row + 1 << " column " << column + 1;
      ASSERT_EQ(cell.background, 101) << "row " << row + 1 << " column " << column + 1;
    }
  }
  EXPECT_EQ(session.cursorRow(), 23);
  EXPECT_EQ(session.cursorColumn(), 0);
}

TEST(Paint, ClearsWhatTheTerminalShowedBefore) {
  TmuxSession session(80, 25, "i=0; while [ $i -lt 40 ]; do echo old line $i; i=$((i+1)); done; " + Tinct + " r");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.capture().find("old line"), std::string::npos);
  EXPECT_EQ(session.lines().at(0), repeat(FullBlock, 80));
}

// Under `setsid -w` the command has no controlling terminal, so no /dev/tty:
// it paints the terminal that its standard output is, else its standard
// input's, else its standard error's, and standard output, redirected, gets
// nothing of it. With none of them a terminal, nothing is painted.
struct NewSessionPaintCase {
  const char* name;
  const char* redirections;
  bool painted;
};

class PaintInANewSession : public ::testing::TestWithParam<NewSessionPaintCase> {};

TEST_P(PaintInANewSession, FindsTheTerminalOnTheFirstStandardStreamThatIsOne) {
  TmuxSession session(80, 25, "echo earlier output; setsid -w " + Tinct + " red " + GetParam().redirections +
                                  "; echo $? > \"$D/status\"");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), "0\n");
  if (session.exists("out")) {
    EXPECT_EQ(session.read("out"), "");
  }
  std::vector<std::string> lines = session.lines();
  if (!GetParam().painted) {
    EXPECT_EQ(lines.at(0), "earlier output");
    for (size_t row = 1; row < lines.size(); ++row) EXPECT_EQ(lines[row], "") << "row " << row + 1;
    EXPECT_EQ(session.cursorRow(), 1);
    return;
  }
  ASSERT_NO_FATAL_FAILURE(expectPaintedRows(session, 91));
  for (size_t row = 23; row < lines.size(); ++row) EXPECT_EQ(lines[row], "") << "row " << row + 1;
  EXPECT_EQ(session.cursorRow(), 23);
  EXPECT_EQ(session.cursorColumn(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PaintInANewSession,
    ::testing::Values(NewSessionPaintCase{"OnStandardOutput", "", true},
                      NewSessionPaintCase{"OnStandardInput", "> \"$D/out\"", true},
                      NewSessionPaintCase{"OnStandardError", "> \"$D/out\" < /dev/null", true},
                      NewSessionPaintCase{"OnNoneOfThem", "> \"$D/out\" < /dev/null 2> /dev/null", false}),
    CaseName<NewSessionPaintCase>);

// --- The bell --------------------------------------------------------------

// The pause is 9 ticks of 54.9 ms, which the program's tick wait makes last
// between 439 and 494 ms. The bells are timed as they reach tmux, through a
// pipe and a reader that a busy machine may wake a little late, so each
// spacing may stray 35 ms either way beyond that range.
constexpr double ShortestSpacing = 439 - 35;
constexpr double LongestSpacing = 494 + 35;

struct BellCase {
  const char* name;
  const char* redirection;  // of standard output
  const char* runner;       // before the command: "setsid -w " runs it in a session of its own
};

class Bell : public ::testing::TestWithParam<BellCase> {};

TEST_P(Bell, RingsThreeTimesAboutHalfASecondApartOnTheTerminal) {
  TmuxSession session(80, 25, std::string(GetParam().runner) + Tinct + " red 3 " + GetParam().redirection);
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  // tmux runs its alert hook a little after the bell reaches the pane.
  EXPECT_TRUE(waitUntil([&] { return session.alertsReported() >= 3; }, CommandLimit));
  EXPECT_EQ(session.alertsReported(), 3);
  std::vector<double> times = session.bellTimes();
  ASSERT_EQ(times.size(), 3u);
  for (size_t i = 1; i < times.size(); ++i) {
    double spacing = times[i] - times[i - 1];
    std::printf("bells %zu and %zu: %.1f ms apart\n", i, i + 1, spacing);
    EXPECT_GE(spacing, ShortestSpacing) << "between bells " << i << " and " << i + 1;
    EXPECT_LE(spacing, LongestSpacing) << "between bells " << i << " and " << i + 1;
  }
  EXPECT_EQ(session.lines().at(0), repeat(FullBlock, 80));
  if (session.exists("out")) {
    EXPECT_EQ(session.read("out"), "");
  }
}

// In a session of its own the terminal is standard output's, or, with that
// redirected, standard input's.
INSTANTIATE_TEST_SUITE_P(Output, Bell,
                         ::testing::Values(BellCase{"OutputToTheTerminal", "", ""},
                                           BellCase{"OutputToAFile", "> \"$D/out\"", ""},
                                           BellCase{"InANewSession", "", "setsid -w "},
                                           BellCase{"InANewSessionOutputToAFile", "> \"$D/out\"", "setsid -w "}),
                         CaseName<BellCase>);

TEST(Bell, NeverGoesToStandardOutput) {
  TmuxSession session(80, 25, Tinct + " red 3 > \"$D/out\"");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("out"), "");
  EXPECT_EQ(session.bellTimes().size(), 3u);
}

// --- Texts -----------------------------------------------------------------

using expected_texts::TinctHelpAfterTitle;

TEST(Texts, TinctHelpOnACleanedScreenOnceEachLine) {
  TmuxSession session(80, 25, "echo earlier output; " + Tinct + " /?");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  std::vector<std::string> lines = session.lines();
  EXPECT_NE(lines.at(0).find("TINCT"), std::string::npos) << lines.at(0);
  EXPECT_NE(lines.at(0).find("1.0"), std::string::npos) << lines.at(0);
  for (size_t i = 0; i < TinctHelpAfterTitle.size(); ++i) EXPECT_EQ(lines.at(i + 1), TinctHelpAfterTitle[i]);
  for (size_t row = 14; row < lines.size(); ++row) EXPECT_EQ(lines[row], "") << "row " << row + 1;
  EXPECT_EQ(session.capture().find("earlier output"), std::string::npos);
  EXPECT_EQ(session.cursorRow(), 14);
  EXPECT_EQ(session.cursorColumn(), 0);
}

TEST(Texts, TinctHelpRedirectedGoesToTheFileWhileTheTerminalIsCleared) {
  TmuxSession session(80, 25, "echo earlier output; " + Tinct + " /? > \"$D/out\"");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  std::string out = session.read("out");
  EXPECT_EQ(out.substr(0, 5), "TINCT");
  std::string rest = out.substr(out.find("\r\n") + 2);
  std::string expected;
  for (const std::string& line : TinctHelpAfterTitle) expected += line + "\r\n";
  EXPECT_EQ(rest, expected);
  for (const std::string& line : session.lines()) EXPECT_EQ(line, "");
}

TEST(Texts, UnknownColourPrintsTheErrorBelowWhatWasThere) {
  TmuxSession session(80, 25, "echo earlier output; " + Tinct + " purple");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  std::vector<std::string> lines = session.lines();
  std::vector<std::string> expected = {"earlier output", "", "ERROR:  Type TINCT /? for help!", ""};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines.at(i), expected[i]);
  for (size_t row = 4; row < lines.size(); ++row) EXPECT_EQ(lines[row], "") << "row " << row + 1;
  EXPECT_EQ(session.cursorRow(), 4);
}

TEST(Texts, UnknownColourRedirectedWritesItsThreeLinesUnchanged) {
  TmuxSession session(80, 25, Tinct + " purple | od -An -c > \"$D/out\"");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  Finished expected = RunProgram({"sh", "-c", "printf '\\r\\nERROR:  Type TINCT /? for help!\\r\\n\\r\\n' | od -An -c"});
  EXPECT_EQ(session.read("out"), expected.output);
}

// --- Keys ------------------------------------------------------------------

void expectVestraPageTwo(const std::vector<std::string>& lines) {
  ASSERT_GE(lines.size(), 21u);
  for (int row : {5, 9, 13, 15}) EXPECT_EQ(lines[row - 1], "") << "row " << row;
  for (int row : {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 16, 17, 18, 19, 20}) {
    EXPECT_NE(lines[row - 1], "") << "row " << row;
  }
  for (int row = 16; row <= 20; ++row) {
    for (char c : lines[row - 1]) EXPECT_FALSE(c >= 'a' && c <= 'z') << "row " << row << ": " << lines[row - 1];
  }
  for (size_t row = 21; row <= lines.size(); ++row) EXPECT_EQ(lines[row - 1], "") << "row " << row;
}

TEST(Keys, VestraHelpWaitsForAKeyThenShowsPageTwoAndEnds) {
  TmuxSession session(80, 25, Vestra + " /?");
  session.start();
  ASSERT_TRUE(session.waitForText("Usage:  VESTRA [/1][/2][/3][/4][/R1][/R2][/R3][/R4]", CommandLimit));
  std::vector<std::string> page1 = session.lines();
  EXPECT_EQ(page1.at(2), "This utility is used to add and delete COM ports from the device table.");
  EXPECT_EQ(page1.at(9), "Commands can be mixed together:  Example:  VESTRA /3 /4");
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(session.exists("done")) << "ended without a key";
  // Raw while it waits: no echo, no line editing.
  std::string modes = sttyOf(session.paneTty());
  EXPECT_NE(modes.find("-icanon"), std::string::npos);
  EXPECT_NE(modes.find("-echo "), std::string::npos);

  session.tmux({"send-keys", "-t", "t", "x"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  std::vector<std::string> page2 = session.lines();
  EXPECT_EQ(session.capture().find("Usage:  VESTRA"), std::string::npos);
  expectVestraPageTwo(page2);
  EXPECT_EQ(session.cursorRow(), 20);
  EXPECT_EQ(session.cursorColumn(), 0);
}

TEST(Keys, VestraHelpWithInputRedirectedEndsAtItsEnd) {
  TmuxSession session(80, 25, Vestra + " /? < /dev/null");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  expectVestraPageTwo(session.lines());
}

TEST(Keys, VestraHelpTakesItsKeyFromRedirectedInput) {
  // The rest of the input stays for the command that reads after it.
  TmuxSession session(80, 25, "printf 'kz' | { " + Vestra + " /? > /dev/null; cat > \"$D/rest\"; }");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("rest"), "z");
}

using expected_texts::VestraPageOneAfterTitle;
const std::string VestraUsage = "Usage:  VESTRA [/1][/2][/3][/4][/R1][/R2][/R3][/R4]";

// A user types a character of two or three bytes in a UTF-8 terminal: it is
// one key, and none of its bytes is left for the shell; the key after it is.
class Utf8Key : public ::testing::TestWithParam<const char*> {};

TEST_P(Utf8Key, IsOneKeyTakenWhole) {
  TmuxSession session(80, 25, Vestra + " /?; stty -icanon -echo min 0 time 5; cat > \"$D/rest\"; stty icanon echo");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  ASSERT_TRUE(waitUntil([&] { return keysRaw(session); }, CommandLimit));
  session.tmux({"send-keys", "-t", "t", "-l", std::string(GetParam()) + "x"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("rest"), "x");
  EXPECT_EQ(session.capture().find(VestraUsage), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Characters, Utf8Key, ::testing::Values("\xc3\xa9", "\xe2\x82\xac"),
                         [](const auto& info) { return std::string(info.index == 0 ? "EAcute" : "EuroSign"); });

// `setsid -w`: standard input is the terminal, which is no longer the
// command's controlling terminal. The keys are raw all the same.
TEST(Keys, StandardInputATerminalOfAnotherSessionIsRawToo) {
  TmuxSession session(80, 25, "stty -a > \"$D/before\"; setsid -w " + Vestra + " /?; echo $? > \"$D/status\"; "
                              "stty -a > \"$D/after\"; stty -icanon -echo min 0 time 5; cat > \"$D/rest\"");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  ASSERT_TRUE(waitUntil([&] { return keysRaw(session); }, CommandLimit)) << sttyOf(session.paneTty());
  // One key, no Enter.
  session.tmux({"send-keys", "-t", "t", "x"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), "0\n");
  EXPECT_EQ(session.read("after"), session.read("before"));
  EXPECT_NE(session.read("before"), "");
  EXPECT_EQ(session.read("rest"), "");
  // Not echoed: the key is nowhere on the screen after page 2.
  std::vector<std::string> lines = session.lines();
  for (const std::string& line : lines) EXPECT_NE(line, "x");
}

// And VESTRA's help there is drawn as on the controlling terminal: page 1
// on a cleared screen, then, at a key, page 2; each as a run without
// `setsid` shows it, side by side in a pane of its own.
TEST(Keys, VestraHelpInANewSessionShowsItsPagesAsWithoutSetsid) {
  const std::string script = "echo earlier output; ";
  const std::string after = " /?; echo $? > \"$D/status\"";
  TmuxSession plain(80, 25, script + Vestra + after);
  TmuxSession newSession(80, 25, script + "setsid -w " + Vestra + after);
  plain.start();
  newSession.start();
  for (TmuxSession* session : {&plain, &newSession}) {
    ASSERT_TRUE(session->waitForText(VestraUsage, CommandLimit));
    ASSERT_TRUE(waitUntil([&] { return keysRaw(*session); }, CommandLimit)) << sttyOf(session->paneTty());
  }
  std::vector<std::string> page1 = newSession.lines();
  EXPECT_EQ(page1, plain.lines());
  EXPECT_EQ(page1.at(2), VestraPageOneAfterTitle.at(1));
  EXPECT_EQ(page1.at(4), VestraUsage);
  EXPECT_EQ(newSession.capture().find("earlier output"), std::string::npos);
  EXPECT_EQ(newSession.cursorRow(), plain.cursorRow());
  EXPECT_EQ(newSession.cursorRow(), 11);
  EXPECT_FALSE(newSession.exists("done")) << "ended without a key";

  for (TmuxSession* session : {&plain, &newSession}) {
    session->tmux({"send-keys", "-t", "t", "x"});
    ASSERT_TRUE(session->waitForFile("done", CommandLimit));
    EXPECT_EQ(session->read("status"), "0\n");
  }
  std::vector<std::string> page2 = newSession.lines();
  EXPECT_EQ(page2, plain.lines());
  expectVestraPageTwo(page2);
  EXPECT_EQ(newSession.capture().find(VestraUsage), std::string::npos);
  EXPECT_EQ(newSession.cursorRow(), 20);
  EXPECT_EQ(newSession.cursorColumn(), 0);
}

// --- Redrawing -------------------------------------------------------------

TEST(Redraw, VestraPageOneStaysWhenTheTerminalIsResized) {
  TmuxSession session(80, 25, Vestra + " /?");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  std::vector<std::string> page1 = session.lines();
  ASSERT_EQ(page1.size(), 25u);
  EXPECT_EQ(page1.at(2), VestraPageOneAfterTitle.at(1));
  EXPECT_EQ(page1.at(4), VestraUsage);

  resize(session, 40, 10);
  EXPECT_TRUE(waitForLines(session, topLeft(page1, 40, 10))) << session.capture();
  resize(session, 80, 25);
  EXPECT_TRUE(waitForLines(session, page1)) << session.capture();
  resize(session, 100, 30);
  std::vector<std::string> larger = page1;
  larger.resize(30);
  EXPECT_TRUE(waitForLines(session, larger)) << session.capture();
  EXPECT_FALSE(session.exists("done"));

  session.tmux({"send-keys", "-t", "t", "x"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  expectVestraPageTwo(session.lines());
}

struct StopCase {
  const char* name;
  bool ctrlZ;  // else SIGSTOP, which the command cannot see coming
};


class StoppedAndContinued : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedAndContinued, VestraPageOneComesBackWithRawKeys) {
  // While the command is stopped the shell sets the terminal's modes back,
  // clears the screen and writes on it.
  TmuxSession session(80, 25,
                      "set -m; stty -a > \"$D/before\"; " + Vestra + " /?; "
                      "stty -a > \"$D/modes\"; mv \"$D/modes\" \"$D/stopped\"; "
                      "while [ ! -e \"$D/resume\" ]; do sleep 0.02; done; stty sane; clear; echo the shell was here; "
                      "touch \"$D/cleared\"; fg > /dev/null; echo $? > \"$D/status\"");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  std::vector<std::string> page1 = session.lines();

  if (GetParam().ctrlZ) {
    session.tmux({"send-keys", "-t", "t", "C-z"});
  } else {
    int pid = childNamed(session.panePid(), "vestra");
    ASSERT_NE(pid, 0);
    kill(pid, SIGSTOP);
  }
  // Written whole before it is given its name.
  ASSERT_TRUE(session.waitForFile("stopped", CommandLimit));
  if (GetParam().ctrlZ) {
    EXPECT_EQ(session.read("stopped"), session.read("before")) << "the terminal was not restored while stopped";
  }
  std::ofstream(session.path("resume")).close();
  ASSERT_TRUE(session.waitForFile("cleared", CommandLimit));

  EXPECT_TRUE(waitForLines(session, page1)) << session.capture();
  EXPECT_TRUE(waitUntil([&] { return keysRaw(session); }, CommandLimit)) << "keys not raw again";
  EXPECT_FALSE(session.exists("done"));
  session.tmux({"send-keys", "-t", "t", "x"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), "0\n");
  expectVestraPageTwo(session.lines());
}

INSTANTIATE_TEST_SUITE_P(Stops, StoppedAndContinued,
                         ::testing::Values(StopCase{"CtrlZThenFg", true}, StopCase{"SigstopThenFg", false}),
                         CaseName<StopCase>);

// The state letter of process `pid` (T: stopped), or 0 when it is gone.
char processState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// A terminal of another session has no foreground to come back to: a
// command stopped there and continued draws its screen afresh at once.
TEST(Redraw, VestraPageOneComesBackWhenContinuedOnATerminalOfAnotherSession) {
  TmuxSession session(80, 25, "setsid -w " + Vestra + " /?; echo $? > \"$D/status\"");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  ASSERT_TRUE(waitUntil([&] { return keysRaw(session); }, CommandLimit));
  std::vector<std::string> page1 = session.lines();
  // setsid runs it in its own place, or, where it must fork, as its child.
  int pid = childNamed(session.panePid(), "vestra");
  if (pid == 0) pid = childNamed(childNamed(session.panePid(), "setsid"), "vestra");
  ASSERT_NE(pid, 0);

  kill(pid, SIGSTOP);
  ASSERT_TRUE(waitUntil([&] { return processState(pid) == 'T'; }, CommandLimit));
  // Meanwhile something else draws over it.
  std::ofstream(session.paneTty()) << "\x1b[H\x1b[2Jscribbled over";
  ASSERT_TRUE(session.waitForText("scribbled over", CommandLimit));
  kill(pid, SIGCONT);
  EXPECT_TRUE(waitForLines(session, page1)) << session.capture();
  EXPECT_FALSE(session.exists("done"));

  session.tmux({"send-keys", "-t", "t", "x"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), "0\n");
  expectVestraPageTwo(session.lines());
}

TEST(Redraw, VestraHelpOnATerminalOfTenByThreeIsClippedNotScrolled) {
  TmuxSession session(10, 3, Vestra + " /?");
  session.start();
  // Rows 2 and 3 of page 1, cut at column 10.
  ASSERT_TRUE(waitUntil(
      [&] {
        std::vector<std::string> lines = session.lines();
        return lines.size() == 3 && lines[1] == VestraPageOneAfterTitle.at(0) &&
               lines[2] == VestraPageOneAfterTitle.at(1).substr(0, 10);
      },
      CommandLimit))
      << session.capture();
  EXPECT_EQ(session.lines().at(0).size(), 10u);
  EXPECT_EQ(session.cursorRow(), 2);
  session.tmux({"send-keys", "-t", "t", "x"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  // Page 2's first rows, cut at column 10, in place of page 1's.
  std::vector<std::string> lines = session.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[2], VestraPageOneAfterTitle.at(1).substr(0, 10));
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.empty());
    EXPECT_LE(line.size(), 10u);
  }
}

// --- Ways out --------------------------------------------------------------

struct SignalCase {
  const char* name;
  int signal;         // sent to the command; 0: `key` typed on the terminal
  const char* key;    // as tmux names it
  int endedBy;        // the signal that ends it
  const char* shellSays;  // what the pane's shell (dash) reports of that end, or ""
};

class WaysOut : public ::testing::TestWithParam<SignalCase> {};

TEST_P(WaysOut, DuringTheBeepsEndTheCommandRestoreTheTerminalAndLeaveTheCursorBelowThePicture) {
  TmuxSession session(80, 25, "stty -a > \"$D/before\"; " + Tinct + " red 100; echo $? > \"$D/status\"; stty -a > \"$D/after\"");
  session.start();
  // Painted and beeping.
  auto deadline = std::chrono::steady_clock::now() + CommandLimit;
  while (session.bellTimes().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_GE(session.bellTimes().size(), 2u);
  std::string during = sttyOf(session.paneTty());
  EXPECT_NE(during.find("-echo "), std::string::npos) << "keys were never raw";
  // The program's cursor, until the end, is where the clear put it.
  EXPECT_EQ(session.cursorRow(), 0);

  if (GetParam().signal == 0) {
    session.tmux({"send-keys", "-t", "t", GetParam().key});
  } else {
    int pid = childNamed(session.panePid(), "tinct");
    ASSERT_NE(pid, 0);
    kill(pid, GetParam().signal);
  }
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("after"), session.read("before"));
  EXPECT_NE(session.read("before"), "");
  EXPECT_EQ(session.read("status"), std::to_string(128 + GetParam().endedBy) + "\n");
  EXPECT_LT(session.bellTimes().size(), 100u);
  // The painted screen is still there, and the shell's next line below it,
  // on row 24.
  std::vector<std::string> lines = session.lines();
  for (int row = 0; row < 23; ++row) EXPECT_EQ(lines.at(row), repeat(FullBlock, 80)) << "row " << row + 1;
  std::string report = GetParam().shellSays;
  EXPECT_EQ(lines.at(23), report);
  EXPECT_EQ(session.cursorRow(), report.empty() ? 23 : 24);
  EXPECT_EQ(session.cursorColumn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, WaysOut,
                         ::testing::Values(SignalCase{"CtrlC", 0, "C-c", SIGINT, ""},
                                           SignalCase{"CtrlBackslash", 0, "C-\\", SIGQUIT, "Quit"},
                                           SignalCase{"Sigterm", SIGTERM, "", SIGTERM, "Terminated"},
                                           SignalCase{"Sighup", SIGHUP, "", SIGHUP, "Hangup"}),
                         CaseName<SignalCase>);

// The shell's next line goes below what the program drew, wherever that
// ends, or where the program's cursor is when that is lower: VESTRA waits
// for its key on row 12, below page 1's last line of text (row 10) and an
// empty line.
TEST(WaysOut, ASignalLeavesTheCursorBelowVestrasHelpPage) {
  TmuxSession session(80, 25, Vestra + " /?; echo the shell was here");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  std::vector<std::string> page1 = session.lines();
  EXPECT_EQ(session.cursorRow(), 11);
  ASSERT_EQ(page1.at(9), "Commands can be mixed together:  Example:  VESTRA /3 /4");
  session.tmux({"send-keys", "-t", "t", "C-c"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  std::vector<std::string> lines = session.lines();
  for (size_t row = 0; row < 11; ++row) EXPECT_EQ(lines.at(row), page1[row]) << "row " << row + 1;
  EXPECT_EQ(lines.at(11), "the shell was here");
}

// A small terminal: the picture ends at its last row, and the cursor goes
// below it, scrolling the terminal by a line; the shell's line, ended by its
// own line feed, scrolls it by another.
TEST(WaysOut, ASignalLeavesTheCursorBelowWhatASmallTerminalShows) {
  TmuxSession session(80, 8, Vestra + " /?; echo the shell was here");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  std::vector<std::string> page1 = session.lines();
  ASSERT_EQ(page1.size(), 8u);
  EXPECT_EQ(page1.at(7), "/R1 .. /R4   Removes that specified com port.");
  session.tmux({"send-keys", "-t", "t", "C-c"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  std::vector<std::string> lines = session.lines();
  ASSERT_EQ(lines.size(), 8u);
  for (size_t row = 0; row < 6; ++row) EXPECT_EQ(lines[row], page1[row + 2]) << "row " << row + 1;
  EXPECT_EQ(lines[6], "the shell was here");
  EXPECT_EQ(lines[7], "");
}

// A painted last row: the terminal scrolls by a line for the shell.
TEST(WaysOut, ASignalScrollsATerminalPaintedToItsLastRow) {
  TmuxSession session(80, 10, Tinct + " red 100; echo $? > \"$D/status\"");
  session.start();
  ASSERT_TRUE(waitUntil([&] { return session.bellTimes().size() >= 1; }, CommandLimit));
  session.tmux({"send-keys", "-t", "t", "C-c"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), "130\n");
  std::vector<std::string> lines = session.lines();
  ASSERT_EQ(lines.size(), 10u);
  for (int row = 0; row < 9; ++row) EXPECT_EQ(lines[row], repeat(FullBlock, 80)) << "row " << row + 1;
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(session.cursorRow(), 9);
  EXPECT_EQ(session.cursorColumn(), 0);
}

// Under `setsid -w` the terminal signals only the session it controls, not
// the command's: Ctrl-C still ends the command, and leaves the terminal as it was.
TEST(WaysOut, CtrlCEndsTheCommandOnATerminalOfAnotherSession) {
  TmuxSession session(80, 25, "stty -a > \"$D/before\"; setsid -w " + Vestra + " /?; echo $? > \"$D/status\"; "
                              "sleep 0.3; stty -a > \"$D/after\"");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  ASSERT_TRUE(waitUntil([&] { return keysRaw(session); }, CommandLimit));
  session.tmux({"send-keys", "-t", "t", "C-c"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_NE(session.read("status"), "0\n");
  EXPECT_EQ(session.read("after"), session.read("before"));
  EXPECT_NE(session.read("before"), "");
  // Ended at page 1: page 2 never came.
  EXPECT_NE(session.capture().find(VestraUsage), std::string::npos);
  EXPECT_EQ(session.capture().find("Distribution"), std::string::npos);
}

// The same during TINCT's pauses, where the program looks at no key: the
// command reads the terminal while it waits for the clock. A thousand beeps
// would take more than eight minutes.
class KeysOfAnotherSession : public ::testing::TestWithParam<SignalCase> {};

TEST_P(KeysOfAnotherSession, EndTheCommandDuringThePausesAsTheirSignalsWould) {
  TmuxSession session(80, 25, "stty -a > \"$D/before\"; setsid -w sh -c '" + Tinct + " red 1000; echo $? > \"$D/status\"'; "
                              "stty -a > \"$D/after\"");
  session.start();
  ASSERT_TRUE(waitUntil([&] { return keysRaw(session); }, CommandLimit));
  std::this_thread::sleep_for(300ms);  // well into the first pause
  EXPECT_FALSE(session.exists("done"));
  session.tmux({"send-keys", "-t", "t", GetParam().key});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), std::to_string(128 + GetParam().endedBy) + "\n");
  EXPECT_EQ(session.read("after"), session.read("before"));
  EXPECT_NE(session.read("before"), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysOfAnotherSession,
                         ::testing::Values(SignalCase{"CtrlC", 0, "C-c", SIGINT, ""},
                                           SignalCase{"CtrlBackslash", 0, "C-\\", SIGQUIT, ""}),
                         CaseName<SignalCase>);

// And they leave the painted screen there, the cursor below it for the
// shell's next line, as on the controlling terminal.
class SignalKeysOfAnotherSession : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalKeysOfAnotherSession, DuringTheBeepsLeaveThePaintAndTheCursorBelowIt) {
  TmuxSession session(80, 25, "stty -a > \"$D/before\"; setsid -w sh -c '" + Tinct +
                                  " red 100; echo $? > \"$D/status\"'; stty -a > \"$D/after\"");
  session.start();
  // Painted and beeping, the keys raw.
  ASSERT_TRUE(waitUntil([&] { return session.bellTimes().size() >= 2; }, CommandLimit));
  ASSERT_TRUE(waitUntil([&] { return keysRaw(session); }, CommandLimit)) << sttyOf(session.paneTty());
  ASSERT_NO_FATAL_FAILURE(expectPaintedRows(session, 91));
  // The program's cursor, until the end, is where the clear put it.
  EXPECT_EQ(session.cursorRow(), 0);

  session.tmux({"send-keys", "-t", "t", GetParam().key});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), std::to_string(128 + GetParam().endedBy) + "\n");
  EXPECT_EQ(session.read("after"), session.read("before"));
  EXPECT_NE(session.read("before"), "");
  EXPECT_LT(session.bellTimes().size(), 100u);
  ASSERT_NO_FATAL_FAILURE(expectPaintedRows(session, 91));
  std::vector<std::string> lines = session.lines();
  std::string report = GetParam().shellSays;  // the inner shell's
  EXPECT_EQ(lines.at(23), report);
  EXPECT_EQ(session.cursorRow(), report.empty() ? 23 : 24);
  EXPECT_EQ(session.cursorColumn(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, SignalKeysOfAnotherSession,
                         ::testing::Values(SignalCase{"CtrlC", 0, "C-c", SIGINT, ""},
                                           SignalCase{"CtrlBackslash", 0, "C-\\", SIGQUIT, "Quit"}),
                         CaseName<SignalCase>);

// Without job control nothing could continue a stopped command. Under
// `setsid` Ctrl-Z is a key like any other, 1Ah, which VESTRA takes for the
// key between its pages.
TEST(CtrlZ, OnATerminalOfAnotherSessionIsAKeyForTheProgram) {
  TmuxSession session(80, 25, "setsid -w " + Vestra + " /?; echo $? > \"$D/status\"");
  session.start();
  ASSERT_TRUE(session.waitForText(VestraUsage, CommandLimit));
  ASSERT_TRUE(waitUntil([&] { return keysRaw(session); }, CommandLimit));
  session.tmux({"send-keys", "-t", "t", "C-z"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), "0\n");
  EXPECT_NE(session.capture().find("Distribution"), std::string::npos) << session.capture();
}

// Where the terminal raises SIGTSTP but no shell's job control looks after
// the command (this pane's shell has none), the stop is refused: the
// command goes on beeping, its keys raw and its screen drawn, and Ctrl-C
// still ends it.
TEST(CtrlZ, WithoutJobControlIsIgnored) {
  TmuxSession session(80, 25, Tinct + " red 100; echo $? > \"$D/status\"");
  session.start();
  ASSERT_TRUE(waitUntil([&] { return session.bellTimes().size() >= 1; }, CommandLimit));
  session.tmux({"send-keys", "-t", "t", "C-z"});
  size_t bellsAtCtrlZ = session.bellTimes().size();
  EXPECT_TRUE(waitUntil([&] { return session.bellTimes().size() >= bellsAtCtrlZ + 2; }, CommandLimit))
      << "no beeps after Ctrl-Z";
  EXPECT_TRUE(keysRaw(session)) << sttyOf(session.paneTty());
  std::vector<std::string> lines = session.lines();
  for (int row = 0; row < 23; ++row) EXPECT_EQ(lines.at(row), repeat(FullBlock, 80)) << "row " << row + 1;
  EXPECT_EQ(session.cursorRow(), 0);
  EXPECT_FALSE(session.exists("done"));
  session.tmux({"send-keys", "-t", "t", "C-c"});
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("status"), "130\n");
}

TEST(WaysOut, NormalEndRestoresTheTerminal) {
  TmuxSession session(80, 25, "stty -a > \"$D/before\"; " + Tinct + " red 1; " + Vestra + " /? < /dev/null > /dev/null; stty -a > \"$D/after\"");
  session.start();
  ASSERT_TRUE(session.waitForFile("done", CommandLimit));
  EXPECT_EQ(session.read("after"), session.read("before"));
}

// --- Terminals without cursor addressing ------------------------------------

// A terminal whose description has no cursor addressing and no colour
// (TERM=dumb), or no description at all (TERM unset), gets no escape
// sequence: the output as plain text, the bell, and the exit code.
struct PlainTerminalCase {
  const char* name;
  const char* term;  // null: unset
  std::vector<std::string> arguments;
  const char* expectedText;  // somewhere in what the terminal got, or ""
  int bells;
};


class PlainTerminal : public ::testing::TestWithParam<PlainTerminalCase> {};

TEST_P(PlainTerminal, GetsNoEscapeSequence) {
  std::vector<std::string> argv = {TINCT_PATH};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  Finished run = RunOnPseudoTerminal(argv, GetParam().term);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(FullBlock), std::string::npos);
  EXPECT_NE(run.output.find(GetParam().expectedText), std::string::npos) << run.output;
  int bells = 0;
  for (char c : run.output) bells += c == '\a';
  EXPECT_EQ(bells, GetParam().bells);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PlainTerminal,
    ::testing::Values(PlainTerminalCase{"DumbPaint", "dumb", {"red"}, "", 0},
                      PlainTerminalCase{"DumbPaintAndBeep", "dumb", {"red", "1"}, "", 1},
                      PlainTerminalCase{"DumbHelp", "dumb", {"/?"}, "Usage:  TINCT [BLUE][GREEN][RED][YELLOW][WHITE] {BEEP COUNT}", 0},
                      PlainTerminalCase{"DumbError", "dumb", {"purple"}, "ERROR:  Type TINCT /? for help!", 0},
                      PlainTerminalCase{"UnsetPaint", nullptr, {"red"}, "", 0},
                      PlainTerminalCase{"UnsetHelp", nullptr, {"/?"}, "Usage:  TINCT [BLUE][GREEN][RED][YELLOW][WHITE] {BEEP COUNT}", 0},
                      PlainTerminalCase{"UnknownTypePaint", "no-such-terminal", {"red"}, "", 0}),
    CaseName<PlainTerminalCase>);

// The same runner on a terminal that has both: the screen is drawn.
TEST(PlainTerminal, ButATerminalWithColourAndCursorAddressingIsPainted) {
  Finished run = RunOnPseudoTerminal({TINCT_PATH, "red"}, "xterm-256color");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_NE(run.output.find('\x1b'), std::string::npos);
  EXPECT_NE(run.output.find(FullBlock), std::string::npos);
}

// --- Terminals without UTF-8 ----------------------------------------------------

// Whatever the program draws, a locale without UTF-8 sends the terminal no
// byte from 80h up: in colour the blocks are blanks on their colour's
// background, without colour they are '#'.
struct AsciiTerminalCase {
  const char* name;
  const char* term;
  const char* locale;
  std::vector<std::string> arguments;
  std::string expectedText;  // somewhere in what the terminal got
};

class AsciiTerminal : public ::testing::TestWithParam<AsciiTerminalCase> {};

TEST_P(AsciiTerminal, GetsNoByteBeyondAscii) {
  std::vector<std::string> argv = {TINCT_PATH};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  Finished run = RunOnPseudoTerminal(argv, GetParam().term, GetParam().locale);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  for (size_t i = 0; i < run.output.size(); ++i) {
    ASSERT_LT(static_cast<unsigned char>(run.output[i]), 0x80) << "byte " << i << " of " << run.output;
  }
  EXPECT_NE(run.output.find(GetParam().expectedText), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, AsciiTerminal,
    ::testing::Values(
        AsciiTerminalCase{"ColourPaint", "xterm-256color", "C", {"red"}, "\x1b[101m" + std::string(80, ' ')},
        AsciiTerminalCase{"EightColourPaint", "xterm", "C", {"blue"}, "\x1b[44m" + std::string(80, ' ')},
        AsciiTerminalCase{"MonochromePaint", "vt100", "C", {"red"}, std::string(80, '#')},
        AsciiTerminalCase{"ColourHelp", "xterm-256color", "C", {"/?"}, "[BLUE][GREEN][RED][YELLOW][WHITE]"},
        AsciiTerminalCase{"PosixLocale", "xterm-256color", "POSIX", {"green"}, "\x1b[102m" + std::string(80, ' ')},
        // A locale the system does not have is the C locale.
        AsciiTerminalCase{"UnknownLocale", "xterm-256color", "xx_XX.NOPE", {"w"}, "\x1b[107m" + std::string(80, ' ')}),
    CaseName<AsciiTerminalCase>);

// And in a UTF-8 locale the blocks are the character itself.
TEST(AsciiTerminal, ButAUtf8LocaleGetsTheFullBlocks) {
  Finished run = RunOnPseudoTerminal({TINCT_PATH, "red"}, "xterm-256color", "C.UTF-8");
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_NE(run.output.find(repeat(FullBlock, 80)), std::string::npos);
}

// --- Without a terminal ----------------------------------------------------

TEST(NoTerminal, OutputStillCarriesTheProgramsBytes) {
  Finished help = RunProgram({TINCT_PATH, "/?"}, true);
  ASSERT_TRUE(WIFEXITED(help.status));
  EXPECT_EQ(WEXITSTATUS(help.status), 0);
  std::string expected;
  for (const std::string& line : TinctHelpAfterTitle) expected += line + "\r\n";
  ASSERT_NE(help.output.find("\r\n"), std::string::npos);
  EXPECT_EQ(help.output.substr(help.output.find("\r\n") + 2), expected);
}

TEST(NoTerminal, PaintAndBeepWriteNothingAndStillEnd) {
  auto started = std::chrono::steady_clock::now();
  Finished paint = RunProgram({TINCT_PATH, "red", "2"}, true);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(WIFEXITED(paint.status));
  EXPECT_EQ(WEXITSTATUS(paint.status), 0);
  EXPECT_EQ(paint.output, "");
  // Two pauses of 9 ticks still pass on the real clock.
  EXPECT_GT(seconds, 0.8);
}

TEST(NoTerminal, VestraWritesItsLines) {
  Finished run = RunProgram({VESTRA_PATH, "/4", "/3"}, true);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(run.output.substr(run.output.find("\r\n") + 2), "COM3 added\r\nCOM4 added\r\n\r\n");
}

}  // namespace
}  // namespace terminal_test
