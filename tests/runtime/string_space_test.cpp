// The string space: 32768 bytes shared by every live string, each counted as
// its length plus 2. Freed space comes back, compaction keeps every survivor's
// bytes, and a result that cannot fit comes back as the empty string.
//
// Each test runs inside a program on a simulated PC, so that it starts with
// the empty string space of a fresh load.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "sim/machine.h"
#include "sim/machines.h"
#include "tests/support/case_table.h"
#include "tests/support/program_runner.h"

using program_runner::BytesOf;
using program_runner::HeldString;

namespace {

using case_table::CaseName;
using case_table::PrintTo;


// `length` bytes that tell strings apart and show a shifted or overwritten byte.
std::string Filler(size_t length, uint8_t seed) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>((seed * 31 + i * 7 + (i >> 8)) & 0xFF);
  return bytes;
}

// Runs `body` as a program's main flow on a fresh machine and checks that the
// program ended normally.
void InFreshProgram(const std::function<void()>& body, const std::string& tail = "") {
  sim::Machine machine(sim::machines::VgaAnalogColour());
  machine.setCommandTail(tail);
  hosted::Outcome outcome = program_runner::RunFlow(machine, body);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(machine.unexpectedCalls(), 0u);
}

// The length of what `service` leaves in a result variable of its own, which
// is released again at once.
uint16_t ResultLength(const std::function<void(String*)>& service) {
  HeldString result;
  service(result.get());
  return result.length();
}

// Lengths whose counted sizes (length plus 2) add up to exactly 32768.
struct FillCase {
  const char* name;
  std::vector<uint16_t> lengths;
};

std::vector<uint16_t> Repeated(uint16_t length, size_t times) { return std::vector<uint16_t>(times, length); }

class FullSpaceTable : public testing::TestWithParam<FillCase> {};

TEST_P(FullSpaceTable, StringsThatFillTheSpaceExactlyAllFitAtOnce) {
  const FillCase& c = GetParam();
  uint32_t counted = 0;
  for (uint16_t length : c.lengths) counted += length + 2u;
  ASSERT_EQ(counted, 32768u) << "the case itself is wrong";

  std::vector<std::string> expected;
  std::vector<std::string> got;
  InFreshProgram([&] {
    std::vector<HeldString> strings;
    // Reserved, so that the vector never grows: growing would copy every
    // string, and in a full space the copies could not fit.
    strings.reserve(c.lengths.size());
    for (size_t i = 0; i < c.lengths.size(); ++i) {
      expected.push_back(Filler(c.lengths[i], static_cast<uint8_t>(i)));
      strings.emplace_back(expected.back());
    }
    for (const HeldString& s : strings) got.push_back(s.bytes());
  });

  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].size(), expected[i].size()) << "string " << i;
    EXPECT_TRUE(got[i] == expected[i]) << "string " << i << " has other bytes";
  }
}

const FillCase kFills[] = {
    {"OneStringOfTheLargestLength", {32766}},
    {"TwoHalves", {16382, 16382}},
    {"EightEqualStrings", Repeated(4094, 8)},
    {"ThousandTwentyFourSmallStrings", Repeated(30, 1024)},
    {"MixedLengths", {20000, 10000, 2000, 500, 200, 50, 4}},
};

INSTANTIATE_TEST_SUITE_P(Fills, FullSpaceTable, testing::ValuesIn(kFills), CaseName<FillCase>);

TEST(StringSpace, FreedSpaceIsReclaimedAndEverySurvivorKeepsItsBytes) {
  std::vector<std::string> survivorsBefore;
  std::vector<std::string> survivorsAfter;
  std::string large;
  std::string largeExpected = Filler(16382, 99);
  InFreshProgram([&] {
    std::vector<HeldString> strings;
    // Reserved, so that the vector never grows and copies its strings.
    strings.reserve(8);
    for (int i = 0; i < 8; ++i) strings.emplace_back(Filler(4094, static_cast<uint8_t>(i)));
    // Free every other one, the last kept: the free bytes lie in four holes of
    // 4096 counted bytes, and no hole holds the large string.
    for (int i = 0; i < 8; i += 2) ReleaseString(strings[i].get());
    for (int i = 1; i < 8; i += 2) survivorsBefore.push_back(strings[i].bytes());
    HeldString big(largeExpected);
    large = big.bytes();
    for (int i = 1; i < 8; i += 2) survivorsAfter.push_back(strings[i].bytes());
  });

  EXPECT_EQ(large.size(), 16382u) << "the large string did not fit after the holes were freed";
  EXPECT_TRUE(large == largeExpected);
  ASSERT_EQ(survivorsAfter.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(survivorsAfter[i] == Filler(4094, static_cast<uint8_t>(2 * i + 1))) << "survivor " << i;
    EXPECT_TRUE(survivorsBefore[i] == survivorsAfter[i]) << "survivor " << i << " changed";
  }
}

// Compaction moves a string down by less than its own length when the hole
// before it is small: the old and the new place overlap, and every byte must
// still arrive (a copy from the end, or a copy routine that may not overlap,
// would lose some).
TEST(StringSpace, CompactionMovesAStringOverItsOwnOldPlace) {
  std::string moved;
  uint16_t newLength = 0;
  const std::string expected = Filler(20000, 11);
  InFreshProgram([&] {
    HeldString small(Filler(100, 10));
    HeldString large(expected);
    HeldString last(Filler(12000, 12));
    small.Set("");  // a hole of 100 bytes before the large string
    // 32768 - 100 - 20000 - 12000 = 668 bytes are free at the top: 700 need
    // the compaction, which frees the hole.
    HeldString another(Filler(700, 13));
    newLength = another.length();
    moved = large.bytes();
  });
  EXPECT_EQ(newLength, 700);
  EXPECT_TRUE(moved == expected) << "the moved string's bytes changed";
}

TEST(StringSpace, SpaceOfAFreedLastStringIsHandedOutAgain) {
  std::vector<size_t> lengths;
  InFreshProgram([&] {
    HeldString keep(Filler(16382, 1));
    for (int round = 0; round < 10; ++round) {
      HeldString temporary(Filler(16382, static_cast<uint8_t>(round)));
      lengths.push_back(temporary.length());
    }
    lengths.push_back(keep.length());
  });
  ASSERT_EQ(lengths.size(), 11u);
  for (size_t length : lengths) EXPECT_EQ(length, 16382u);
}

TEST(StringSpace, IntermediateResultsOfTheServicesAreFreed) {
  // Many rounds of service calls whose results are replaced at once must not
  // use up the space: each service releases what its result variable held.
  std::string last;
  InFreshProgram([&] {
    HeldString text(Filler(1000, 3) + "  ");
    for (int round = 0; round < 200; ++round) {
      HeldString s;
      MidText(s.get(), text.get(), 1, 32767);
      UpperCase(s.get(), s.get());
      TrimRight(s.get(), s.get());
      TrimLeft(s.get(), s.get());
      HeldString left;
      LeftText(left.get(), s.get(), 10);
      last = left.bytes();
    }
  });
  std::string expected = Filler(1000, 3).substr(0, 10);
  for (char& c : expected) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  // Leading blanks or NULs of the filler would be trimmed; the filler starts with none.
  ASSERT_NE(expected[0], ' ');
  ASSERT_NE(expected[0], '\0');
  EXPECT_TRUE(last == expected);
}

TEST(StringSpace, AResultThatCannotFitIsTheEmptyStringAndTheOthersStayIntact) {
  std::string bigBefore, bigAfter, smallAfter;
  uint16_t upperLength = 1;
  uint16_t midLength = 1;
  uint16_t copyLength = 1;
  InFreshProgram([&] {
    HeldString big(Filler(30000, 5));
    HeldString small(Filler(100, 6));
    bigBefore = big.bytes();
    HeldString upper;
    UpperCase(upper.get(), big.get());           // needs 30000 more: cannot fit
    upperLength = upper.length();
    HeldString mid;
    MidText(mid.get(), big.get(), 2, 32767);     // needs 29999 more: cannot fit
    midLength = mid.length();
    HeldString copy;
    AssignString(copy.get(), big.get());         // a copy cannot fit either
    copyLength = copy.length();
    bigAfter = big.bytes();
    smallAfter = small.bytes();
  });
  EXPECT_EQ(upperLength, 0);
  EXPECT_EQ(midLength, 0);
  EXPECT_EQ(copyLength, 0);
  EXPECT_TRUE(bigBefore == Filler(30000, 5));
  EXPECT_TRUE(bigAfter == Filler(30000, 5));
  EXPECT_TRUE(smallAfter == Filler(100, 6));
}

TEST(StringSpace, AStringLongerThanTheLargestLengthIsTheEmptyString) {
  uint16_t length = 1;
  uint16_t afterwards = 0;
  InFreshProgram([&] {
    std::string bytes = Filler(32767, 7);
    HeldString tooLong;
    MakeString(tooLong.get(), reinterpret_cast<const uint8_t*>(bytes.data()), 32767);
    length = tooLong.length();
    // Nothing was taken for it: the largest string still fits.
    HeldString largest(Filler(32766, 8));
    afterwards = largest.length();
  });
  EXPECT_EQ(length, 0);
  EXPECT_EQ(afterwards, 32766);
}

TEST(StringSpace, AFullSpaceStillGivesTheEmptyStringForEveryService) {
  std::vector<uint16_t> lengths;
  std::string kept;
  InFreshProgram([&] {
    HeldString full(Filler(32766, 9));
    lengths.push_back(ResultLength([](String* r) { CommandTail(r); }));
    lengths.push_back(ResultLength([&](String* r) { TrimLeft(r, full.get()); }));
    lengths.push_back(ResultLength([&](String* r) { TrimRight(r, full.get()); }));
    lengths.push_back(ResultLength([&](String* r) { LeftText(r, full.get(), 5); }));
    lengths.push_back(ResultLength([](String* r) { TextOf(r, "COM1 added"); }));
    kept = full.bytes();
  }, " /1 /2 /3 /4");
  // Only the largest string lives; every other non-empty result has no room.
  ASSERT_EQ(lengths.size(), 5u);
  EXPECT_EQ(lengths[0], 0);
  EXPECT_EQ(lengths[1], 0);
  EXPECT_EQ(lengths[2], 0);
  EXPECT_EQ(lengths[3], 0);
  EXPECT_EQ(lengths[4], 0);
  EXPECT_TRUE(kept == Filler(32766, 9));
}

// --- Copy, release and assignment ---------------------------------------------

TEST(StringValue, StartsAsTheEmptyString) {
  String s{};
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(BytesOf(s), "");
}

TEST(StringValue, ACopyHasTheSameBytesAndIsIndependent) {
  std::string original, copy, copyAfterOriginalChanged;
  InFreshProgram([&] {
    HeldString a("RED 5");
    HeldString b;
    AssignString(b.get(), a.get());
    TextOf(a.get(), "BLUE");
    original = a.bytes();
    copy = b.bytes();
    HeldString c;
    AssignString(c.get(), b.get());
    ReleaseString(b.get());
    copyAfterOriginalChanged = c.bytes();
  });
  EXPECT_EQ(original, "BLUE");
  EXPECT_EQ(copy, "RED 5");
  EXPECT_EQ(copyAfterOriginalChanged, "RED 5");
}

TEST(StringValue, ACopyKeepsItsBytesWhenTheSourceIsReleasedAndThroughCompaction) {
  std::string sourceAfterCopy, copied, copiedAssigned, afterMore;
  uint16_t sourceLength = 1, assignedSourceLength = 1, filler2Length = 0;
  InFreshProgram([&] {
    HeldString a("/R1 /2");
    HeldString b;
    AssignString(b.get(), a.get());
    sourceAfterCopy = a.bytes();
    ReleaseString(a.get());
    sourceLength = a.length();
    copied = b.bytes();
    // The first filler lies below c, and once it is released it leaves a
    // hole there.
    HeldString filler1(Filler(16000, 1));
    HeldString c("old");
    AssignString(c.get(), b.get());
    ReleaseString(b.get());
    assignedSourceLength = b.length();
    copiedAssigned = c.bytes();
    ReleaseString(filler1.get());
    // The copy still takes part in compaction: the second filler fits only
    // once c has been moved down.
    HeldString filler2(Filler(32000, 2));
    afterMore = c.bytes();
    filler2Length = filler2.length();
  });
  EXPECT_EQ(sourceAfterCopy, "/R1 /2");
  EXPECT_EQ(sourceLength, 0);
  EXPECT_EQ(copied, "/R1 /2");
  EXPECT_EQ(assignedSourceLength, 0);
  EXPECT_EQ(copiedAssigned, "/R1 /2");
  EXPECT_EQ(filler2Length, 32000);
  EXPECT_EQ(afterMore, "/R1 /2");
}

TEST(StringValue, AssignmentToItselfKeepsTheBytes) {
  std::string copied, upper;
  uint16_t freeAfterCopy = 0, freeAfterUpper = 0;
  InFreshProgram([&] {
    HeldString a("COM3 added");
    AssignString(a.get(), a.get());
    copied = a.bytes();
    freeAfterCopy = StringSpaceFree();
    // A service may take its result variable as its argument.
    UpperCase(a.get(), a.get());
    upper = a.bytes();
    freeAfterUpper = StringSpaceFree();
  });
  EXPECT_EQ(copied, "COM3 added");
  EXPECT_EQ(upper, "COM3 ADDED");
  // The value replaced is given back: only the ten bytes of the new one are held.
  EXPECT_EQ(freeAfterCopy, 32758);
  EXPECT_EQ(freeAfterUpper, 32758);
}

TEST(StringValue, AssigningTheEmptyStringEmptiesTheVariableAndFreesItsBytes) {
  uint16_t length = 1;
  uint16_t largest = 0;
  InFreshProgram([&] {
    HeldString a(Filler(20000, 4));
    const String empty{};
    AssignString(a.get(), &empty);
    length = a.length();
    HeldString b(Filler(32766, 5));
    largest = b.length();
  });
  EXPECT_EQ(length, 0);
  EXPECT_EQ(largest, 32766);
}

TEST(StringValue, SurvivesCompactionInAGrowingTable) {
  // A std::vector that grows moves its elements, and a string descriptor that
  // moves leaves the space's list of live strings pointing at its old place.
  // A deque grows without moving them; compaction must still find them all.
  std::vector<std::string> got;
  InFreshProgram([&] {
    std::deque<HeldString> strings;
    for (int i = 0; i < 40; ++i) strings.emplace_back(Filler(700, static_cast<uint8_t>(i)));
    for (int i = 0; i < 40; i += 3) ReleaseString(strings[i].get());
    HeldString big(Filler(8000, 200));
    got.push_back(big.bytes());
    for (const HeldString& s : strings) got.push_back(s.bytes());
  });
  ASSERT_EQ(got.size(), 41u);
  EXPECT_TRUE(got[0] == Filler(8000, 200));
  for (int i = 0; i < 40; ++i) {
    std::string expected = i % 3 == 0 ? std::string() : Filler(700, static_cast<uint8_t>(i));
    EXPECT_TRUE(got[i + 1] == expected) << "string " << i;
  }
}

}  // namespace
