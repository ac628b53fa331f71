// What the installed terminfo database says of a few terminal types, and
// what the commands make of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "terminal/terminal_controls.h"
#include "terminal/terminfo.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

struct TerminfoCase {
  const char* name;
  const char* type;
  bool drawsScreen;
  bool clearPaintsColours;
  const char* brightRedOnBlack;  // rendition of 0Ch
  const char* moveToRow3Column4;
  const char* bell;
};

class TerminfoEntries : public ::testing::TestWithParam<TerminfoCase> {};

TEST_P(TerminfoEntries, DecideWhatIsSent) {
  terminal::TerminalControls controls(terminal::LoadTerminfo(GetParam().type, -1));
  EXPECT_EQ(controls.drawsScreen(), GetParam().drawsScreen);
  EXPECT_EQ(controls.clearPaintsColours(), GetParam().clearPaintsColours);
  EXPECT_EQ(controls.rendition(0x0C), GetParam().brightRedOnBlack);
  if (controls.drawsScreen()) {
    EXPECT_EQ(controls.moveTo(2, 3), GetParam().moveToRow3Column4);
  }
  EXPECT_EQ(controls.bell(), GetParam().bell);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TerminfoEntries,
    ::testing::Values(
        TerminfoCase{"Xterm256Color", "xterm-256color", true, true, "\x1b(B\x1b[m\x1b[91m\x1b[40m", "\x1b[3;4H", "\a"},
        TerminfoCase{"Xterm", "xterm", true, true, "\x1b(B\x1b[m\x1b[1m\x1b[31m\x1b[40m", "\x1b[3;4H", "\a"},
        TerminfoCase{"Tmux256Color", "tmux-256color", true, false, "\x1b[m\x0f\x1b[91m\x1b[40m", "\x1b[3;4H", "\a"},
        TerminfoCase{"Linux", "linux", true, true, "\x1b[m\x0f\x1b[1m\x1b[31m\x1b[40m", "\x1b[3;4H", "\a"},
        // Cursor addressing without colour; its padding ($<5>) left out.
        TerminfoCase{"Vt100", "vt100", true, false, "", "\x1b[3;4H", "\a"},
        // Cursor addressing of another form: row and column as characters.
        TerminfoCase{"Vt52", "vt52", true, false, "", "\x1bY\"#", "\a"},
        // Neither: nothing but the bell.
        TerminfoCase{"Dumb", "dumb", false, false, "", "", "\a"},
        TerminfoCase{"NoSuchTerminal", "no-such-terminal", false, false, "", "", "\a"}),
    CaseName<TerminfoCase>);

TEST(TerminfoEntries, TermUnsetDescribesNoTerminal) {
  const char* term = std::getenv("TERM");
  std::string saved = term ? term : "";
  unsetenv("TERM");
  terminal::TerminalDescription description = terminal::LoadTerminfo(nullptr, -1);
  if (term) setenv("TERM", saved.c_str(), 1);
  EXPECT_FALSE(description.found);
  terminal::TerminalControls controls(description);
  EXPECT_FALSE(controls.drawsScreen());
  EXPECT_FALSE(controls.hasColour());
  EXPECT_EQ(controls.bell(), "\a");
}

}  // namespace
