// Keys from a terminal and from redirected input.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "terminal/keyboard.h"
#include "tests/support/case_table.h"

namespace {

using case_table::CaseName;
using case_table::PrintTo;

// Both ends of a pipe that stands for a terminal's input, `typed` in it.
class TypedInput {
 public:
  explicit TypedInput(const std::string& typed) {
    if (pipe(ends_) != 0) ADD_FAILURE() << "no pipe";
    if (write(ends_[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) ADD_FAILURE() << "short write";
  }
  ~TypedInput() {
    close(ends_[0]);
    closeWriteEnd();
  }
  int readEnd() const { return ends_[0]; }
  void closeWriteEnd() {
    if (ends_[1] >= 0) close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2] = {-1, -1};
};

// What the program's first `count` polls get.
std::vector<int> Polls(terminal::Keyboard& keyboard, size_t count) {
  std::vector<int> got;
  for (size_t i = 0; i < count; ++i) got.push_back(keyboard.next());
  return got;
}

struct KeyCase {
  const char* name;
  std::string typed;
  std::vector<int> keys;  // what the program's polls get, in order
};

class TerminalKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, ArriveAsThePcKeyboardGivesThem) {
  TypedInput input(GetParam().typed);
  terminal::Keyboard keyboard(input.readEnd(), /*fromTerminal=*/true);
  EXPECT_EQ(Polls(keyboard, GetParam().keys.size()), GetParam().keys);
  // Nothing of the sequence is left over.
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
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
        KeyCase{"SequenceCutShortByAControlKey", "\x1b[1\x03", {0x1B, 0x03}},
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
  TypedInput input(GetParam().bytes);
  input.closeWriteEnd();
  terminal::Keyboard keyboard(input.readEnd(), /*fromTerminal=*/false);
  EXPECT_EQ(Polls(keyboard, GetParam().keys.size()), GetParam().keys);
  EXPECT_EQ(keyboard.next(), sim::StandardInput::EndOfInput);
}

INSTANTIATE_TEST_SUITE_P(Bytes, RedirectedKeys,
                         ::testing::Values(RedirectedCase{"EscapeBytes", "\x1b[A", {0x1B, '[', 'A'}},
                                           RedirectedCase{"CharacterBytes", "\xc3\xa9", {0xC3, 0xA9}}),
                         CaseName<RedirectedCase>);

// A terminal of another character set (the locale's is not UTF-8) shares
// only ASCII with the PC: each byte beyond it is a character the PC may not
// have, '?'; the keys' escape sequences stay what they are.
class KeysOfAnAsciiTerminal : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeysOfAnAsciiTerminal, AreAsciiOrElseAQuestionMarkEachByte) {
  TypedInput input(GetParam().typed);
  terminal::Keyboard keyboard(input.readEnd(), /*fromTerminal=*/true, terminal::CharacterSet::Ascii);
  EXPECT_EQ(Polls(keyboard, GetParam().keys.size()), GetParam().keys);
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
}

INSTANTIATE_TEST_SUITE_P(Bytes, KeysOfAnAsciiTerminal,
                         ::testing::Values(KeyCase{"Letter", "x", {'x'}},
                                           KeyCase{"CursorUp", "\x1b[A", {0x00, 0x48}},
                                           KeyCase{"Latin1EAcute", "\xe9" "x", {'?', 'x'}},
                                           KeyCase{"Utf8EAcuteIsTwoBytes", "\xc3\xa9", {'?', '?'}}),
                         CaseName<KeyCase>);

// A terminal of another session does not raise the signals of its keys.
// While one of these lives, SIGINT and SIGQUIT are counted, not acted on.
volatile sig_atomic_t signalsRaised[NSIG];
void noteSignal(int signal) { signalsRaised[signal] = signalsRaised[signal] + 1; }

class CountedSignals {
 public:
  CountedSignals() {
    struct sigaction noting {};
    noting.sa_handler = noteSignal;
    sigemptyset(&noting.sa_mask);
    sigaction(SIGINT, &noting, &oldInterrupt_);
    sigaction(SIGQUIT, &noting, &oldQuit_);
    signalsRaised[SIGINT] = 0;
    signalsRaised[SIGQUIT] = 0;
  }
  ~CountedSignals() {
    sigaction(SIGINT, &oldInterrupt_, nullptr);
    sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  int interrupts() const { return signalsRaised[SIGINT]; }
  int quits() const { return signalsRaised[SIGQUIT]; }

 private:
  struct sigaction oldInterrupt_ {}, oldQuit_ {};
};


TEST(TerminalKeys, ThatSignalRaiseTheirSignalsWhenTheTerminalDoesNot) {
  CountedSignals signals;
  TypedInput input("a\x03" "b\x1c" "c");
  terminal::Keyboard keyboard(input.readEnd(), /*fromTerminal=*/true);
  keyboard.raiseSignalsFor(0x03, 0x1C);
  EXPECT_EQ(keyboard.next(), 'a');
  EXPECT_EQ(signals.interrupts(), 0);
  // The key itself is gone, as a terminal that raises the signal takes it.
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  EXPECT_EQ(signals.interrupts(), 1);
  EXPECT_EQ(keyboard.next(), 'b');
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  EXPECT_EQ(signals.quits(), 1);
  EXPECT_EQ(keyboard.next(), 'c');
}

// --- Pauses ----------------------------------------------------------------

TEST(Pause, RaisesTheSignalOfAKeyTypedMeanwhileAndKeepsTheOtherKeysInOrder) {
  CountedSignals signals;
  TypedInput input("a\x1b[Ab\x03" "c\x1c");
  terminal::Keyboard keyboard(input.readEnd(), /*fromTerminal=*/true);
  keyboard.raiseSignalsFor(0x03, 0x1C);
  EXPECT_TRUE(keyboard.pause(20'000));
  EXPECT_EQ(signals.interrupts(), 1);
  EXPECT_EQ(signals.quits(), 1);
  std::vector<int> keys;
  for (int i = 0; i < 5; ++i) keys.push_back(keyboard.next());
  EXPECT_EQ(keys, (std::vector<int>{'a', 0x00, 0x48, 'b', 'c'}));
  EXPECT_EQ(keyboard.next(), sim::StandardInput::NothingWaiting);
  EXPECT_EQ(signals.interrupts(), 1);
}

TEST(Pause, LastsItsTimeWhenNothingIsTyped) {
  TypedInput input("");
  terminal::Keyboard keyboard(input.readEnd(), /*fromTerminal=*/true);
  keyboard.raiseSignalsFor(0x03, 0x1C);
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(keyboard.pause(30'000));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));
}

// Nothing to watch: the pause is the caller's, and every byte stays where it is.
struct UnwatchedCase {
  const char* name;
  bool fromTerminal;
  bool signalsByHand;
  std::vector<int> keysAfter;  // what the polls get after the refused pause
};

class UnwatchedPause : public ::testing::TestWithParam<UnwatchedCase> {};

TEST_P(UnwatchedPause, IsRefusedAndReadsNothing) {
  CountedSignals signals;
  TypedInput input("a\x03");
  terminal::Keyboard keyboard(input.readEnd(), GetParam().fromTerminal);
  if (GetParam().signalsByHand) keyboard.raiseSignalsFor(0x03, 0x1C);
  EXPECT_FALSE(keyboard.pause(20'000));
  EXPECT_EQ(signals.interrupts(), 0);
  std::vector<int> keys;
  for (size_t i = 0; i < GetParam().keysAfter.size(); ++i) keys.push_back(keyboard.next());
  EXPECT_EQ(keys, GetParam().keysAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, UnwatchedPause,
    ::testing::Values(
        // The terminal raises the signals itself (the controlling terminal): its keys are the shell's once the command ends.
        UnwatchedCase{"TerminalThatSignalsItself", true, false, {'a', 0x03}},
        // Redirected input: what the program does not read is left for the next command.
        UnwatchedCase{"RedirectedInput", false, true, {'a', 0x03}}),
    CaseName<UnwatchedCase>);

TEST(Pause, IsRefusedOnceTheTerminalHasHungUp) {
  TypedInput input("");
  input.closeWriteEnd();
  terminal::Keyboard keyboard(input.readEnd(), /*fromTerminal=*/true);
  keyboard.raiseSignalsFor(0x03, 0x1C);
  EXPECT_FALSE(keyboard.pause(20'000));
  EXPECT_FALSE(keyboard.pause(20'000));
  EXPECT_EQ(keyboard.next(), sim::StandardInput::EndOfInput);
}

TEST(Pause, KeepsAtMostTheTypeAheadLimitButStillSeesCtrlCBeyondIt) {
  CountedSignals signals;
  std::string typed(5000, 'x');
  typed.push_back(0x03);
  TypedInput input(typed);
  terminal::Keyboard keyboard(input.readEnd(), /*fromTerminal=*/true);
  keyboard.raiseSignalsFor(0x03, 0x1C);
  // The pause reads what is typed for as long as it lasts: a second, for the
  // 5,001 bytes read 256 at a time, which a busy machine may interrupt.
  EXPECT_TRUE(keyboard.pause(1'000'000));
  EXPECT_EQ(signals.interrupts(), 1);
  int kept = 0;
  while (keyboard.next() == 'x') ++kept;
  EXPECT_EQ(kept, 4096);
}

}  // namespace
