// The text services: the command tail, case, trimming, cutting, searching and
// comparing, each against a table of cases with the edges that matter.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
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
using program_runner::BytesOf;
using program_runner::StringOf;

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

const char* OrderingName(Ordering o) {
  switch (o) {
    case Ordering::Less: return "Less";
    case Ordering::Equal: return "Equal";
    case Ordering::Greater: return "Greater";
  }
  return "?";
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
  machine.poke(addresses::CommandTailLength, c.length);
  for (size_t i = 0; i < c.bytes.size(); ++i) {
    machine.poke(addresses::CommandTailBytes + i, static_cast<uint8_t>(c.bytes[i]));
  }

  std::string tail = "(not read)";
  hosted::Outcome outcome = program_runner::RunFlow(machine, [&] { tail = BytesOf(CommandTail()); });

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
  program_runner::RunFlow(machine, [&] { tail = BytesOf(CommandTail()); });
  EXPECT_EQ(tail, "red 5");
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

TEST(CommandTail, LeavesTheProgramSegmentPrefixAsItWas) {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setCommandTail(" \t/r1 ");
  std::span<const uint8_t> psp = machine.memory(addresses::ProgramSegmentPrefix, 256);
  std::vector<uint8_t> before(psp.begin(), psp.end());
  std::string tail;
  program_runner::RunFlow(machine, [&] { tail = BytesOf(UpperCase(CommandTail())); });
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

std::string Apply(Service service, const String& s) {
  switch (service) {
    case Service::UpperCase: return BytesOf(UpperCase(s));
    case Service::TrimLeft: return BytesOf(TrimLeft(s));
    case Service::TrimRight: return BytesOf(TrimRight(s));
  }
  return "(no service)";
}

class OneArgumentTable : public testing::TestWithParam<OneArgumentCase> {};

TEST_P(OneArgumentTable, GivesTheDocumentedResultAndLeavesTheArgument) {
  const OneArgumentCase& c = GetParam();
  const String input = StringOf(c.input);
  std::string result = Apply(c.service, input);
  EXPECT_EQ(Printable(result), Printable(c.expected));
  EXPECT_EQ(Printable(BytesOf(input)), Printable(c.input)) << "the argument changed";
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
  const String s = StringOf(c.s);
  EXPECT_EQ(BytesOf(LeftText(s, c.count)), c.expected);
  EXPECT_EQ(BytesOf(s), c.s);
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
  const String s = StringOf(c.s);
  EXPECT_EQ(BytesOf(MidText(s, c.start, c.count)), c.expected);
  EXPECT_EQ(BytesOf(s), c.s);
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
  const String subject = StringOf(c.subject);
  const String pattern = StringOf(c.pattern);
  EXPECT_EQ(FindText(subject, pattern, c.start), c.expected);
  EXPECT_EQ(BytesOf(subject), c.subject);
  EXPECT_EQ(BytesOf(pattern), c.pattern);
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

TEST(FindText, StartsAtPositionOneWhenNoStartIsGiven) {
  EXPECT_EQ(FindText(StringOf("xx?x?"), StringOf("?")), 3);
  EXPECT_EQ(FindText(StringOf("/4 /3"), StringOf("/3")), 4);
  EXPECT_EQ(FindText(StringOf("abc"), StringOf("")), 1);
}

// The programs search for literals, which are searched for where they stand:
// every byte of the literal but its terminator is the pattern.
TEST(FindText, ALiteralPatternIsItsBytesWithoutTheTerminator) {
  EXPECT_EQ(FindText(StringOf("RED 5"), " "), 4);
  EXPECT_EQ(FindText(StringOf("/1 ?"), "?"), 4);
  EXPECT_EQ(FindText(StringOf("red"), "RED"), 0);
  EXPECT_EQ(FindText(StringOf("abc"), ""), 1);
  EXPECT_EQ(FindText(StringOf(""), ""), 0);
  EXPECT_EQ(FindText(StringOf("a\0b\0c"s), "\0c"), 4);
  EXPECT_EQ(FindText(StringOf("a\0b\0c"s), "\0c", 5), 0);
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
  const String a = StringOf(c.a);
  const String b = StringOf(c.b);
  EXPECT_STREQ(OrderingName(CompareText(a, b)), OrderingName(c.expected));
  EXPECT_EQ(BytesOf(a), c.a);
  EXPECT_EQ(BytesOf(b), c.b);
}

const CompareTextCase kTextComparisons[] = {
    {"SameWord", "RED", "RED", Ordering::Equal},
    {"TrailingSpaceMakesItLonger", "RED", "RED ", Ordering::Less},
    {"LongerIsGreater", "RED ", "RED", Ordering::Greater},
    {"ShortFormBeforeItsWord", "B", "BLUE", Ordering::Less},
    {"BothEmpty", "", "", Ordering::Equal},
    {"EmptyBeforeAnyText", "", "A", Ordering::Less},
    {"TextAfterEmpty", "A", "", Ordering::Greater},
    {"NulIsStillAByte", "\0"s, "", Ordering::Greater},
    {"TrailingNulMakesItLonger", "AB", "AB\0"s, Ordering::Less},
    {"LastByteDecides", "ABC", "ABD", Ordering::Less},
    {"FirstDifferenceWinsOverLength", "B", "AZZZ", Ordering::Greater},
    {"NoCaseFolding", "a", "B", Ordering::Greater},
    {"LowerCaseIsNotEqualToCapital", "red", "RED", Ordering::Greater},
    {"BytesAreUnsigned", "\x80", "\x7F", Ordering::Greater},
    {"FFhIsTheLargest", "\xFF", "\x01", Ordering::Greater},
    {"SmallerUnsignedByteIsLess", "A\x01", "A\xFE", Ordering::Less},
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
    {"MinusOneBelowZero", -1, 0, Ordering::Less},
    {"HighWordDecides", 65536, 65535, Ordering::Greater},
    {"LowWordsEqualHighWordsDiffer", 65536, 0, Ordering::Greater},
    {"NegativeWithLargeLowWord", -65536, 65535, Ordering::Less},
    {"ZeroEqualsZero", 0, 0, Ordering::Equal},
    {"LargestEqualsItself", INT32_MAX, INT32_MAX, Ordering::Equal},
    {"SmallestBelowLargest", INT32_MIN, INT32_MAX, Ordering::Less},
    {"LargestAboveSmallest", INT32_MAX, INT32_MIN, Ordering::Greater},
    {"TwoNegatives", -2, -1, Ordering::Less},
    {"OneAboveMinusOne", 1, -1, Ordering::Greater},
    {"BeepCountAboveZero", 5, 0, Ordering::Greater},
};

INSTANTIATE_TEST_SUITE_P(Comparisons, CompareLongTable, testing::ValuesIn(kLongComparisons), CaseName<CompareLongCase>);

// --- TextOf ---------------------------------------------------------------------

TEST(TextOf, TakesTheBytesUpToTheTerminator) {
  EXPECT_EQ(BytesOf(TextOf("COM1 added")), "COM1 added");
  EXPECT_EQ(TextOf("").length(), 0);
  EXPECT_EQ(BytesOf(TextOf("\xE9t\xE9")), "\xE9t\xE9");
}

}  // namespace
