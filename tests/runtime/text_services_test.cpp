// The text services: the command tail, case, trimming, cutting, searching and
// comparing, each against a table of cases with the edges that matter.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "tests/support/addresses.h"
#include "tests/support/case_table.h"
#include "tests/support/program_runner.h"

using namespace std::string_literals;
using program_runner::HeldString;

namespace {

using case_table::CaseName;
using case_table::PrintTo;

std::string Printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      shown += hex;
    }
  }
  return shown;
}

const char* OrderingName(int8_t o) {
  switch (o) {
    case OrderingLess: return "Less";
    case OrderingEqual: return "Equal";
    case OrderingGreater: return "Greater";
  }
  return "?";
}

// What a flow leaves in a test's variable when it never ran.
const std::string NotRun = "(not run)";

// Runs `body` as the main flow of a program on a fresh machine, so that the
// strings it makes live in that program's string space.
void InProgram(const std::function<void()>& body) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  program_runner::RunFlow(machine, body);
}

// --- CommandTail --------------------------------------------------------------

// The length byte and the bytes from offset 81h of the program segment prefix,
// stored as they stand (the carriage return DOS adds is part of `bytes` where
// a case wants it).
struct TailCase {
  const char* name;
  uint8_t length;
  std::string bytes;
  std::string expected;
};

std::string Pattern(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>('A' + i % 26);
  return bytes;
}

class CommandTailTable : public testing::TestWithParam<TailCase> {};

TEST_P(CommandTailTable, GivesTheTailWithoutLeadingBlanks) {
  const TailCase& c = GetParam();
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.physWriteByte(addresses::CommandTailLength, c.length);
  for (size_t i = 0; i < c.bytes.size(); ++i) {
    machine.physWriteByte(addresses::CommandTailBytes + i, static_cast<uint8_t>(c.bytes[i]));
  }

  std::string tail = "(not read)";
  hosted::Outcome outcome = program_runner::RunFlow(machine, [&] {
    HeldString result;
    CommandTail(result.get());
    tail = result.bytes();
  });

  EXPECT_EQ(Printable(tail), Printable(c.expected));
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

const TailCase kTails[] = {
    {"NothingTyped", 0, "\r", ""},
    {"LengthZeroIgnoresTheBytesBehindIt", 0, "ABC\r", ""},
    {"BlanksAndTabsOnly", 5, " \t \t \r", ""},
    {"TabRedSpaceKeepsTheTrailingSpace", 5, "\tRED \r", "RED "},
    {"LeadingBlankThatDosAlwaysStores", 3, " /1\r", "/1"},
    {"InnerAndTrailingBlanksStay", 16, "  hello  world  \r", "hello  world  "},
    {"SkippedBlanksCountAgainstTheLength", 3, "  AB\r", "A"},
    {"BlanksFillTheLengthAndTextLiesBeyond", 2, "  X\r", ""},
    {"CarriageReturnIsNeverPartOfIt", 2, "AB\rCD", "AB"},
    {"NulIsNotABlankHere", 3, "\0AB\r"s, "\0AB"s},
    {"LineFeedIsNotABlankHere", 3, "\nAB\r", "\nAB"},
    {"BytesAbove7FhStay", 4, " \xE9t\xE9\r", "\xE9t\xE9"},
    {"FullTailOf127Bytes", 127, Pattern(127), Pattern(127)},
    {"FullTailWithLeadingBlanks", 127, "   " + Pattern(124), Pattern(124)},
    {"LengthAbove127IsCutTo127", 200, Pattern(200), Pattern(127)},
    {"LengthFFhIsCutTo127", 255, " " + Pattern(254), Pattern(126)},
};

INSTANTIATE_TEST_SUITE_P(Tails, CommandTailTable, testing::ValuesIn(kTails), CaseName<TailCase>);

TEST(CommandTail, ReadsTheTailThatDosStoredForTheCommandLine) {
  sim::Machine machine(sim::machines::ColourGraphicsAdapter());
  machine.setCommandTail(" red 5");
  std::string tail;
  program_runner::RunFlow(machine, [&] {
    HeldString result;
    CommandTail(result.get());
    tail = result.bytes();
  });
  EXPECT_EQ(tail, "red 5");
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(CommandTail, LeavesTheProgramSegmentPrefixAsItWas) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setCommandTail(" \t/r1 ");
  std::span<const uint8_t> psp = machine.memory(addresses::ProgramSegmentPrefix, 256);
  std::vector<uint8_t> before(psp.begin(), psp.end());
  std::string tail;
  program_runner::RunFlow(machine, [&] {
    HeldString result;
    CommandTail(result.get());
    UpperCase(result.get(), result.get());
    tail = result.bytes();
  });
  std::vector<uint8_t> after(psp.begin(), psp.end());
  EXPECT_EQ(tail, "/R1 ");
  EXPECT_EQ(after, before);
  EXPECT_EQ(machine.record().count(sim::Event::Kind::LowMemoryWrite), 0u);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// --- One-argument services ------------------------------------------------------

enum class Service { UpperCase, TrimLeft, TrimRight };

struct OneArgumentCase {
  const char* name;
  Service service;
  std::string input;
  std::string expected;
};

std::string Apply(Service service, const String* s) {
  HeldString result;
  switch (service) {
    case Service::UpperCase: UpperCase(result.get(), s); return result.bytes();
    case Service::TrimLeft: TrimLeft(result.get(), s); return result.bytes();
    case Service::TrimRight: TrimRight(result.get(), s); return result.bytes();
  }
  return "(no service)";
}

class OneArgumentTable : public testing::TestWithParam<OneArgumentCase> {};

TEST_P(OneArgumentTable, GivesTheDocumentedResultAndLeavesTheArgument) {
  const OneArgumentCase& c = GetParam();
  std::string result = NotRun, argument = NotRun;
  InProgram([&] {
    const HeldString input(c.input);
    result = Apply(c.service, input.get());
    argument = input.bytes();
  });
  EXPECT_EQ(Printable(result), Printable(c.expected));
  EXPECT_EQ(Printable(argument), Printable(c.input)) << "the argument changed";
}

std::string HighBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

const OneArgumentCase kOneArgument[] = {
    {"UpperCaseOfACommand", Service::UpperCase, "red 5?", "RED 5?"},
    {"UpperCaseOfTheEmptyString", Service::UpperCase, "", ""},
    {"UpperCaseAtTheEdgesOfTheAlphabet", Service::UpperCase, "`az{", "`AZ{"},
    {"UpperCaseLeavesCapitalsAndTheirNeighbours", Service::UpperCase, "@AZ[", "@AZ["},
    {"UpperCaseLeavesPunctuationAndDigits", Service::UpperCase, "/r1 .. /r4, 0-9!~", "/R1 .. /R4, 0-9!~"},
    {"UpperCaseLeavesBytes80hToFFh", Service::UpperCase, HighBytes(), HighBytes()},
    {"UpperCaseLeavesControlBytes", Service::UpperCase, "\0a\t\r\n\x1Az"s, "\0A\t\r\n\x1AZ"s},
    {"TrimRightKeepsATrailingTab", Service::TrimRight, "RED\t", "RED\t"},
    {"TrimRightRemovesSpacesAndNuls", Service::TrimRight, "B \0 \0"s, "B"},
    {"TrimRightKeepsLeadingBlanks", Service::TrimRight, "  A B  ", "  A B"},
    {"TrimRightStopsAtAnInnerNul", Service::TrimRight, "A\0B\0"s, "A\0B"s},
    {"TrimRightKeepsALineFeed", Service::TrimRight, "A\n ", "A\n"},
    {"TrimRightOfBlanksOnly", Service::TrimRight, " \0 "s, ""},
    {"TrimRightOfTheEmptyString", Service::TrimRight, "", ""},
    {"TrimLeftOfNulSpaceB", Service::TrimLeft, "\0 B"s, "B"},
    {"TrimLeftKeepsALeadingTab", Service::TrimLeft, "\tB", "\tB"},
    {"TrimLeftKeepsTrailingBlanks", Service::TrimLeft, "  A B  ", "A B  "},
    {"TrimLeftKeepsANonBreakingSpace", Service::TrimLeft, " \xFF" "A", "\xFF" "A"},
    {"TrimLeftOfBlanksOnly", Service::TrimLeft, "\0\0  "s, ""},
    {"TrimLeftOfTheEmptyString", Service::TrimLeft, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Services, OneArgumentTable, testing::ValuesIn(kOneArgument), CaseName<OneArgumentCase>);

// --- LeftText and MidText ---------------------------------------------------------

struct LeftCase {
  const char* name;
  std::string s;
  int16_t count;
  std::string expected;
};

class LeftTextTable : public testing::TestWithParam<LeftCase> {};

TEST_P(LeftTextTable, GivesTheFirstBytes) {
  const LeftCase& c = GetParam();
  std::string left = NotRun, argument = NotRun;
  InProgram([&] {
    const HeldString s(c.s);
    HeldString result;
    LeftText(result.get(), s.get(), c.count);
    left = result.bytes();
    argument = s.bytes();
  });
  EXPECT_EQ(left, c.expected);
  EXPECT_EQ(argument, c.s);
}

const LeftCase kLefts[] = {
    {"CountZero", "RED", 0, ""},
    {"CountBelowTheLength", "RED", 2, "RE"},
    {"CountOfTheLength", "RED", 3, "RED"},
    {"CountBeyondTheLength", "RED", 5, "RED"},
    {"LargestCount", "RED", 32767, "RED"},
    {"MinusOneIsTakenAsUnsigned", "RED", -1, "RED"},
    {"MostNegativeIsTakenAsUnsigned", "RED", -32768, "RED"},
    {"OfTheEmptyString", "", 4, ""},
    {"KeepsNulBytes", "A\0B\0"s, 3, "A\0B"s},
};

INSTANTIATE_TEST_SUITE_P(Counts, LeftTextTable, testing::ValuesIn(kLefts), CaseName<LeftCase>);

struct MidCase {
  const char* name;
  std::string s;
  int16_t start;
  int16_t count;
  std::string expected;
};

class MidTextTable : public testing::TestWithParam<MidCase> {};

TEST_P(MidTextTable, GivesTheBytesFromTheStart) {
  const MidCase& c = GetParam();
  std::string mid = NotRun, argument = NotRun;
  InProgram([&] {
    const HeldString s(c.s);
    HeldString result;
    MidText(result.get(), s.get(), c.start, c.count);
    mid = result.bytes();
    argument = s.bytes();
  });
  EXPECT_EQ(mid, c.expected);
  EXPECT_EQ(argument, c.s);
}

const MidCase kMids[] = {
    {"BeepCountAfterTheSpace", "RED 5", 5, 32767, "5"},
    {"StartOnePastTheEnd", "RED", 4, 32767, ""},
    {"StartFarPastTheEnd", "RED", 200, 32767, ""},
    {"StartZero", "RED", 0, 2, ""},
    {"NegativeStartIsTakenAsUnsigned", "ABCDE", -1, 5, ""},
    {"MostNegativeStart", "ABCDE", -32768, 5, ""},
    {"TwoFromTheSecond", "ABCDE", 2, 2, "BC"},
    {"ThreeFromTheSecond", "ABCDE", 2, 3, "BCD"},
    {"CountZero", "ABCDE", 1, 0, ""},
    {"CountRunsPastTheEnd", "ABCDE", 4, 10, "DE"},
    {"LastByte", "ABCDE", 5, 1, "E"},
    {"WholeString", "ABCDE", 1, 32767, "ABCDE"},
    {"NegativeCountIsTakenAsUnsigned", "ABCDE", 3, -1, "CDE"},
    {"MostNegativeCount", "ABCDE", 2, -32768, "BCDE"},
    {"OfTheEmptyString", "", 1, 1, ""},
    {"KeepsNulBytes", "\0A\0"s, 2, 2, "A\0"s},
};

INSTANTIATE_TEST_SUITE_P(Positions, MidTextTable, testing::ValuesIn(kMids), CaseName<MidCase>);

// --- FindText -----------------------------------------------------------------

struct FindCase {
  const char* name;
  std::string subject;
  std::string pattern;
  int16_t start;
  int16_t expected;
};

class FindTextTable : public testing::TestWithParam<FindCase> {};

TEST_P(FindTextTable, GivesThePositionOfTheFirstOccurrence) {
  const FindCase& c = GetParam();
  int16_t position = -99;
  std::string subjectAfter = NotRun, patternAfter = NotRun;
  InProgram([&] {
    const HeldString subject(c.subject);
    const HeldString pattern(c.pattern);
    position = FindText(subject.get(), pattern.get(), c.start);
    subjectAfter = subject.bytes();
    patternAfter = pattern.bytes();
  });
  EXPECT_EQ(position, c.expected);
  EXPECT_EQ(subjectAfter, c.subject);
  EXPECT_EQ(patternAfter, c.pattern);
}

const FindCase kFinds[] = {
    {"QuestionMarkInTheEmptyString", "", "?", 1, 0},
    {"SpaceOfABeepCommand", "RED 5", " ", 1, 4},
    {"QuestionMarkAfterASwitch", "/1 ?", "?", 1, 4},
    {"RemoveSwitchInALongerNumber", "/R12", "/R1", 1, 1},
    {"AddSwitchIsNotInTheRemoveSwitch", "/R12", "/1", 1, 0},
    {"SecondRemoveSwitchIsNotInR12", "/R12", "/R2", 1, 0},
    {"EmptyPatternInText", "abc", "", 1, 1},
    {"EmptyPatternInTheEmptyString", "", "", 1, 0},
    {"EmptyPatternAtTheLastPosition", "abc", "", 3, 3},
    {"EmptyPatternPastTheEnd", "abc", "", 4, 0},
    {"EmptyPatternWithNegativeStart", "abc", "", -1, 0},
    {"NoCaseFolding", "red", "RED", 1, 0},
    {"NoCaseFoldingAbove7Fh", "\xE9\xC9", "\xC9", 1, 2},
    {"PatternEqualsSubject", "RED", "RED", 1, 1},
    {"PatternLongerThanSubject", "ab", "abc", 1, 0},
    {"PatternMustLieWhollyInside", "aba", "ab", 2, 0},
    {"RestartsAfterAPartialMatch", "aab", "ab", 1, 2},
    {"FindsANul", "a\0b"s, "\0"s, 1, 2},
    {"StartSkipsAnEarlierOccurrence", "abcabc", "abc", 2, 4},
    {"StartAtAnOccurrence", "abcabc", "abc", 4, 4},
    {"StartPastTheLastOccurrence", "abcabc", "abc", 5, 0},
    {"StartAtTheLastByte", "abc", "c", 3, 3},
    {"StartPastTheEnd", "abc", "c", 4, 0},
    {"StartZero", "abc", "a", 0, 0},
    {"NegativeStart", "abc", "a", -1, 0},
    {"MostNegativeStart", "abc", "a", -32768, 0},
};

INSTANTIATE_TEST_SUITE_P(Searches, FindTextTable, testing::ValuesIn(kFinds), CaseName<FindCase>);

// The position of `pattern` in `subject` from `start` on, both made strings
// of a program of their own.
int16_t Find(const std::string& subject, const std::string& pattern, int16_t start) {
  int16_t position = -99;
  InProgram([&] {
    const HeldString s(subject);
    const HeldString p(pattern);
    position = FindText(s.get(), p.get(), start);
  });
  return position;
}

// The position of the `length` bytes at `pattern` in `subject` from `start` on,
// the pattern left where it stands.
int16_t FindBytesIn(const std::string& subject, const char* pattern, uint16_t length, int16_t start) {
  int16_t position = -99;
  InProgram([&] {
    const HeldString s(subject);
    position = FindBytes(s.get(), reinterpret_cast<const uint8_t*>(pattern), length, start);
  });
  return position;
}

TEST(FindText, FromPositionOneFindsTheFirstOccurrence) {
  EXPECT_EQ(Find("xx?x?", "?", 1), 3);
  EXPECT_EQ(Find("/4 /3", "/3", 1), 4);
  EXPECT_EQ(Find("abc", "", 1), 1);
}

// The programs search for literals, which are searched for where they stand:
// the pattern is the bytes given, a NUL among them, and none after them.
TEST(FindBytes, APatternIsTheBytesGivenWhereTheyStand) {
  EXPECT_EQ(FindBytesIn("RED 5", " ", 1, 1), 4);
  EXPECT_EQ(FindBytesIn("/1 ?", "?", 1, 1), 4);
  EXPECT_EQ(FindBytesIn("red", "RED", 3, 1), 0);
  EXPECT_EQ(FindBytesIn("abc", "", 0, 1), 1);
  EXPECT_EQ(FindBytesIn("", "", 0, 1), 0);
  EXPECT_EQ(FindBytesIn("a\0b\0c"s, "\0c", 2, 1), 4);
  EXPECT_EQ(FindBytesIn("a\0b\0c"s, "\0c", 2, 5), 0);
}

// --- CompareText and CompareLong ------------------------------------------------

struct CompareTextCase {
  const char* name;
  std::string a;
  std::string b;
  Ordering expected;
};

class CompareTextTable : public testing::TestWithParam<CompareTextCase> {};

TEST_P(CompareTextTable, OrdersByUnsignedBytesThenLength) {
  const CompareTextCase& c = GetParam();
  int8_t ordering = 99;
  std::string aAfter = NotRun, bAfter = NotRun;
  InProgram([&] {
    const HeldString a(c.a);
    const HeldString b(c.b);
    ordering = CompareText(a.get(), b.get());
    aAfter = a.bytes();
    bAfter = b.bytes();
  });
  EXPECT_STREQ(OrderingName(ordering), OrderingName(c.expected));
  EXPECT_EQ(aAfter, c.a);
  EXPECT_EQ(bAfter, c.b);
}

const CompareTextCase kTextComparisons[] = {
    {"SameWord", "RED", "RED", OrderingEqual},
    {"TrailingSpaceMakesItLonger", "RED", "RED ", OrderingLess},
    {"LongerIsGreater", "RED ", "RED", OrderingGreater},
    {"ShortFormBeforeItsWord", "B", "BLUE", OrderingLess},
    {"BothEmpty", "", "", OrderingEqual},
    {"EmptyBeforeAnyText", "", "A", OrderingLess},
    {"TextAfterEmpty", "A", "", OrderingGreater},
    {"NulIsStillAByte", "\0"s, "", OrderingGreater},
    {"TrailingNulMakesItLonger", "AB", "AB\0"s, OrderingLess},
    {"LastByteDecides", "ABC", "ABD", OrderingLess},
    {"FirstDifferenceWinsOverLength", "B", "AZZZ", OrderingGreater},
    {"NoCaseFolding", "a", "B", OrderingGreater},
    {"LowerCaseIsNotEqualToCapital", "red", "RED", OrderingGreater},
    {"BytesAreUnsigned", "\x80", "\x7F", OrderingGreater},
    {"FFhIsTheLargest", "\xFF", "\x01", OrderingGreater},
    {"SmallerUnsignedByteIsLess", "A\x01", "A\xFE", OrderingLess},
};

INSTANTIATE_TEST_SUITE_P(Comparisons, CompareTextTable, testing::ValuesIn(kTextComparisons), CaseName<CompareTextCase>);

struct CompareLongCase {
  const char* name;
  int32_t a;
  int32_t b;
  Ordering expected;
};

class CompareLongTable : public testing::TestWithParam<CompareLongCase> {};

TEST_P(CompareLongTable, ComparesSigned32Bit) {
  const CompareLongCase& c = GetParam();
  EXPECT_STREQ(OrderingName(CompareLong(c.a, c.b)), OrderingName(c.expected));
}

const CompareLongCase kLongComparisons[] = {
    {"MinusOneBelowZero", -1, 0, OrderingLess},
    {"HighWordDecides", 65536, 65535, OrderingGreater},
    {"LowWordsEqualHighWordsDiffer", 65536, 0, OrderingGreater},
    {"NegativeWithLargeLowWord", -65536, 65535, OrderingLess},
    {"ZeroEqualsZero", 0, 0, OrderingEqual},
    {"LargestEqualsItself", INT32_MAX, INT32_MAX, OrderingEqual},
    {"SmallestBelowLargest", INT32_MIN, INT32_MAX, OrderingLess},
    {"LargestAboveSmallest", INT32_MAX, INT32_MIN, OrderingGreater},
    {"TwoNegatives", -2, -1, OrderingLess},
    {"OneAboveMinusOne", 1, -1, OrderingGreater},
    {"BeepCountAboveZero", 5, 0, OrderingGreater},
};

INSTANTIATE_TEST_SUITE_P(Comparisons, CompareLongTable, testing::ValuesIn(kLongComparisons), CaseName<CompareLongCase>);

// --- TextOf ---------------------------------------------------------------------

TEST(TextOf, TakesTheBytesUpToTheTerminator) {
  std::string added = NotRun, accented = NotRun;
  uint16_t emptyLength = 99;
  InProgram([&] {
    HeldString result;
    TextOf(result.get(), "COM1 added");
    added = result.bytes();
    TextOf(result.get(), "");
    emptyLength = result.length();
    TextOf(result.get(), "\xE9t\xE9");
    accented = result.bytes();
  });
  EXPECT_EQ(added, "COM1 added");
  EXPECT_EQ(emptyLength, 0);
  EXPECT_EQ(accented, "\xE9t\xE9");
}

}  // namespace
