// The page's DOS prompt: command lines split as COMMAND.COM splits them, and
// the line typed at C:\> echoed on the screen and edited as DOS edits it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sim/machine.h"
#include "sim/machines.h"
#include "sim/text_screen.h"
#include "tests/support/case_table.h"
#include "web/command_line.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

struct SplitCase {
  const char* name;
  const char* line;
  const char* command;
  const char* tail;
};

class CommandLines : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLines, SplitIntoTheNameInCapitalsAndTheTailAsTyped) {
  web::Command command = web::SplitCommandLine(GetParam().line);
  EXPECT_EQ(command.name, GetParam().command);
  EXPECT_EQ(command.tail, GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLines,
    ::testing::Values(SplitCase{"NameAndArguments", "TINCT RED 3", "TINCT", " RED 3"},
                      SplitCase{"SmallLetters", "tinct red", "TINCT", " red"},
                      SplitCase{"BlanksKeptInTheTail", "VESTRA  /3   /4 ", "VESTRA", "  /3   /4 "},
                      SplitCase{"SwitchRightAfterTheName", "vestra/3", "VESTRA", "/3"},
                      SplitCase{"LeadingBlanksAndTab", "  \tcls", "CLS", ""},
                      SplitCase{"ExeEnding", "Tinct.Exe BLUE", "TINCT", " BLUE"},
                      SplitCase{"ComEnding", "VESTRA.COM /?", "VESTRA", " /?"},
                      SplitCase{"OnlyBlanks", "   ", "", ""},
                      SplitCase{"Empty", "", "", ""}),
    CaseName<SplitCase>);

// The characters of row `row` of the displayed page, without the blanks at its end.
std::string Row(const sim::Machine& machine, int row) {
  sim::TextScreenView view = sim::ViewOfDisplayedPage(machine);
  std::string text;
  for (int column = 0; column < view.columns; ++column) text += static_cast<char>(view.character(row, column));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::optional<std::string> TypeAll(web::LineEditor& editor, const std::string& bytes) {
  std::optional<std::string> line;
  for (char c : bytes) line = editor.type(static_cast<uint8_t>(c));
  return line;
}

TEST(ThePrompt, EchoesTheLineAndGivesItAtEnter) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  web::LineEditor editor(machine);
  editor.prompt();
  EXPECT_EQ(TypeAll(editor, "TINCT RED"), std::nullopt);
  EXPECT_EQ(Row(machine, 0), "C:\\>TINCT RED");
  EXPECT_EQ(TypeAll(editor, "\r"), "TINCT RED");
  EXPECT_EQ(machine.cursorRow(0), 1);
  EXPECT_EQ(machine.cursorColumn(0), 0);
}

TEST(ThePrompt, BackspaceErasesTheLastCharacterAndStopsAtThePrompt) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  web::LineEditor editor(machine);
  editor.prompt();
  EXPECT_EQ(TypeAll(editor, "AB\bC\b\b\b\bD\r"), "D");
  EXPECT_EQ(Row(machine, 0), "C:\\>D");
}

TEST(ThePrompt, KeepsNoExtendedKeyInTheLine) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  web::LineEditor editor(machine);
  editor.prompt();
  // F1 (00h 3Bh), then Up (00h 48h), whose scan codes are ';' and 'H'.
  EXPECT_EQ(TypeAll(editor, std::string("A\0;\0HB\r", 7)), "AB");
}

TEST(ThePrompt, EscapeAbandonsTheLineBelowABackslash) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  web::LineEditor editor(machine);
  editor.prompt();
  EXPECT_EQ(TypeAll(editor, "FOO\x1B" "CLS\r"), "CLS");
  EXPECT_EQ(Row(machine, 0), "C:\\>FOO\\");
  EXPECT_EQ(Row(machine, 1), "CLS");
}

TEST(ThePrompt, BeepsAtAFullLineAndTakesNoMore) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  web::LineEditor editor(machine);
  editor.prompt();
  std::string full(126, 'A');
  TypeAll(editor, full);
  EXPECT_EQ(machine.record().count(sim::Event::Kind::Bell), 0u);
  EXPECT_EQ(TypeAll(editor, "B\r"), full);
  EXPECT_EQ(machine.record().count(sim::Event::Kind::Bell), 1u);
}

}  // namespace
