// Keys from a terminal and from redirected input.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "terminal/keyboard.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

struct KeyCase {
  const char* name;
  std::string typed;
  std::vector<int> keys;  // what the program's polls get, in order
};

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, ArriveAsThePcKeyboardGivesThem) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], GetParam().typed.data(), GetParam().typed.size()),
            static_cast<ssize_t>(GetParam().typed.size()));
  terminal::Keyboard keyboard(pipeEnds[0], /*fromTerminal=*/true);
  std::vector<int> got;
  for (size_t i = 0; i < GetParam().keys.size(); ++i) got.push_back(keyboard.next());
  EXPECT_EQ(got, GetParam().keys);
  // Nothing of the sequence is left over.
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalKeys,
    ::testing::Values(
        KeyCase{"Letter", "x", {'x'}},
        KeyCase{"CtrlC", "\x03", {0x03}},
        KeyCase{"CursorUp", "\x1b[A", {0x00, 0x48}},
        KeyCase{"CursorLeftApplicationMode", "\x1bOD", {0x00, 0x4B}},
        KeyCase{"F1", "\x1bOP", {0x00, 0x3B}},
        KeyCase{"F5", "\x1b[15~", {0x00, 0x3F}},
        KeyCase{"F12", "\x1b[24~", {0x00, 0x86}},
        KeyCase{"Delete", "\x1b[3~", {0x00, 0x53}},
        KeyCase{"PageDown", "\x1b[6~", {0x00, 0x51}},
        KeyCase{"EscapeAlone", "\x1b", {0x1B}},
        KeyCase{"EscapeThenLetter", "\x1bq", {0x1B, 'q'}},
        KeyCase{"UnknownSequenceIsEscapeAndIsTakenWhole", "\x1b[99;5~", {0x1B}},
        KeyCase{"TwoKeysInARow", "\x1b[B" "a", {0x00, 0x50, 'a'}},
        // Characters of several bytes: one key each, in code page 437.
        KeyCase{"EAcute", "\xc3\xa9", {0x82}},
        KeyCase{"CapitalCCedilla", "\xc3\x87", {0x80}},
        KeyCase{"PoundSign", "\xc2\xa3", {0x9C}},
        KeyCase{"SharpS", "\xc3\x9f", {0xE1}},
        KeyCase{"NoBreakSpace", "\xc2\xa0", {0xFF}},
        KeyCase{"LightShadeOfThreeBytes", "\xe2\x96\x91", {0xB0}},
        KeyCase{"EuroSignIsNotInThePcSet", "\xe2\x82\xac", {'?'}},
        KeyCase{"FourByteCharacter", "\xf0\x9f\x98\x80", {'?'}},
        KeyCase{"SmilingFaceIsNoControlKey", "\xe2\x98\xba", {'?'}},
        KeyCase{"CharactersInARow", "\xc3\xa9" "a" "\xe2\x82\xac" "\xc3\xbc", {0x82, 'a', '?', 0x81}},
        KeyCase{"EscapeThenEAcute", "\x1b\xc3\xa9", {0x1B, 0x82}},
        KeyCase{"StrayContinuationByte", "\xa9" "x", {'?', 'x'}},
        KeyCase{"LeadByteCutShortByAKey", "\xc3" "x", {'?', 'x'}},
        KeyCase{"LeadByteCutShortByAnEscapeSequence", "\xe2\x82\x1b[A", {'?', 0x00, 0x48}},
        KeyCase{"LeadByteAlone", "\xc3", {'?'}}),
    CaseName<KeyCase>);

// Redirected input is bytes, not a terminal's keys: nothing is translated.
struct RedirectedCase {
  const char* name;
  std::string bytes;
  std::vector<int> keys;  // what the program's polls get, in order
};

class RedirectedKeys : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(RedirectedKeys, StayTheBytesTheyAreToTheEndOfInput) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], GetParam().bytes.data(), GetParam().bytes.size()),
            static_cast<ssize_t>(GetParam().bytes.size()));
  close(pipeEnds[1]);
  terminal::Keyboard keyboard(pipeEnds[0], /*fromTerminal=*/false);
  std::vector<int> got;
  for (size_t i = 0; i < GetParam().keys.size(); ++i) got.push_back(keyboard.next());
  EXPECT_EQ(got, GetParam().keys);
  EXPECT_EQ(keyboard.next(), sim::StandardInput::EndOfInput);
  close(pipeEnds[0]);
}

INSTANTIATE_TEST_SUITE_P(Bytes, RedirectedKeys,
                         ::testing::Values(RedirectedCase{"EscapeBytes", "\x1b[A", {0x1B, '[', 'A'}},
                                           RedirectedCase{"CharacterBytes", "\xc3\xa9", {0xC3, 0xA9}}),
                         CaseName<RedirectedCase>);

// A terminal of another session does not raise the signals of its keys.
volatile sig_atomic_t signalsRaised[NSIG];
void noteSignal(int signal) { signalsRaised[signal] = signalsRaised[signal] + 1; }

TEST(TerminalKeys, ThatSignalRaiseTheirSignalsWhenTheTerminalDoesNot) {
  struct sigaction noting {}, oldInterrupt {}, oldQuit {};
  noting.sa_handler = noteSignal;
  sigemptyset(&noting.sa_mask);
  sigaction(SIGINT, &noting, &oldInterrupt);
  sigaction(SIGQUIT, &noting, &oldQuit);
  signalsRaised[SIGINT] = 0;
  signalsRaised[SIGQUIT] = 0;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  ASSERT_EQ(write(pipeEnds[1], "a\x03" "b\x1c" "c", 5), 5);
  terminal::Keyboard keyboard(pipeEnds[0], /*fromTerminal=*/true);
  keyboard.raiseSignalsFor(0x03, 0x1C);
  EXPECT_EQ(keyboard.next(), 'a');
  EXPECT_EQ(signalsRaised[SIGINT], 0);
  // The key itself is gone, as a terminal that raises the signal takes it.
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  EXPECT_EQ(signalsRaised[SIGINT], 1);
  EXPECT_EQ(keyboard.next(), 'b');
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  EXPECT_EQ(signalsRaised[SIGQUIT], 1);
  EXPECT_EQ(keyboard.next(), 'c');
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
