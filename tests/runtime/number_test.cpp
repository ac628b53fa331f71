// ParseNumber and RoundToLong against tables of worked results. Every expected
// value is written out as the bit pattern of the double that the documented
// arithmetic gives (digit value times the power-of-ten constants, each product
// rounded to a 64-bit significand, then rounded to double).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/number.h"
#include "runtime/text.h"
#include "tests/support/case_table.h"

using namespace std::string_literals;

namespace {

using case_table::CaseName;
using case_table::PrintTo;


// ParseNumber needs no machine: these tests make their strings in the string
// space outside any program run, and release each before the test ends.

// The 64 bits of the double that `x` holds, its four pieces put together.
uint64_t BitsOf(const Real& x) {
  return static_cast<uint64_t>(x.pieces[0]) | static_cast<uint64_t>(x.pieces[1]) << 16 |
         static_cast<uint64_t>(x.pieces[2]) << 32 | static_cast<uint64_t>(x.pieces[3]) << 48;
}

// The Real whose four pieces hold `bits`, the least significant 16 first.
Real RealOf(uint64_t bits) {
  return Real{{static_cast<uint16_t>(bits), static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits >> 32),
               static_cast<uint16_t>(bits >> 48)}};
}

// Bits that no case expects: what ParseNumber overwrites.
constexpr uint64_t Unwritten = 0xA5A5A5A5A5A5A5A5;

// The bits ParseNumber gives for `s`.
uint64_t ParsedBits(const String& s) {
  Real result = RealOf(Unwritten);
  ParseNumber(&s, &result);
  return BitsOf(result);
}

// The bits ParseNumber gives for `text`, made a string for the call.
uint64_t ParsedBits(const std::string& text) {
  String s{};
  MakeString(&s, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size()));
  uint64_t bits = ParsedBits(s);
  ReleaseString(&s);
  return bits;
}

std::string Hex(uint64_t bits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%016llX", static_cast<unsigned long long>(bits));
  return buffer;
}

struct ParseCase {
  const char* name;
  std::string text;
  uint64_t bits;
};

class ParseNumberTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTable, GivesTheExpectedDouble) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(Hex(ParsedBits(c.text)), Hex(c.bits)) << "text: \"" << c.text << "\"";
}

// Values used more than once.
constexpr uint64_t PlusZero = 0x0000000000000000;
constexpr uint64_t MinusZero = 0x8000000000000000;
constexpr uint64_t One = 0x3FF0000000000000;
constexpr uint64_t PlusInfinity = 0x7FF0000000000000;
constexpr uint64_t MinusInfinity = 0xFFF0000000000000;

const ParseCase kWorkedResults[] = {
    {"TwoPointFive", "2.5", 0x4004000000000000},
    {"PointSevenIsJustAboveSevenTenths", "0.7", 0x3FE6666666666667},
    {"TwoPointFiveOne", "2.51", 0x4004147AE147AE15},
    {"OneEPlainTwo", "1E2", 0x4059000000000000},
    {"OneSmallEPlusTwo", "1e+2", 0x4059000000000000},
    {"DExponentLetter", "2D1", 0x4034000000000000},
    {"LettersEndTheNumber", "12ABC", 0x4028000000000000},
    {"CommaEndsTheNumber", "1,000", One},
    {"BlankThenMinusThree", " -3", 0xC008000000000000},
    {"ExponentBeyondRangeLeavesValueUnscaled", "5E400", 0x4014000000000000},
    {"RadixPrefixIsNotANumber", "&H10", PlusZero},
    {"EmptyText", "", PlusZero},
    {"LoneMinusIsNegativeZero", "-", MinusZero},
    {"LonePoint", ".", PlusZero},
    {"LeadingBlanksSignPointExponentJunk", "  +7.25E1X", 0x4052200000000000},
    {"DExponentMinusOneIsNearestToATenth", "1D-1", 0x3FB999999999999A},
    {"NineteenthDigitOnlyRaisesExponentOfZero", "0000000000000000001", PlusZero},
    {"OneAndTwentyZeros", "100000000000000000000", 0x4415AF1D78B58C40},
    {"LetterWithoutDigits", "1E", One},
    {"LetterAndSignWithoutDigits", "1E+", One},
    {"LetterThenJunk", "1EX", One},
    {"ExponentWithoutMantissa", "E5", PlusZero},
};
INSTANTIATE_TEST_SUITE_P(WorkedResults, ParseNumberTable, testing::ValuesIn(kWorkedResults), CaseName<ParseCase>);

const ParseCase kBlanksSignsAndEndings[] = {
    {"TabLineFeedSpaceAreSkipped", "\t\n 42", 0x4045000000000000},
    {"CarriageReturnIsNotABlank", "\r42", PlusZero},
    {"NulIsNotABlank", "\0"s "42", PlusZero},
    {"OnlyBlanks", " \t\n ", PlusZero},
    {"BlankAfterMinusEndsTheNumber", "- 3", MinusZero},
    {"BlankAfterPlusEndsTheNumber", "+ 3", PlusZero},
    {"SecondSignEndsTheNumber", "--3", MinusZero},
    {"SignAfterDigitsEndsTheNumber", "3-2", 0x4008000000000000},
    {"BlankInsideEndsTheNumber", "12 34", 0x4028000000000000},
    {"NulInsideEndsTheNumber", "12\0"s "34", 0x4028000000000000},
    {"SecondPointEndsTheNumber", "1.2.3", 0x3FF3333333333334},
    {"PointFirst", ".5", 0x3FE0000000000000},
    {"PointLast", "5.", 0x4014000000000000},
    {"MinusPointWithExponent", "-.5e1", 0xC014000000000000},
    {"NegativeSevenTenths", "-0.7", 0xBFE6666666666667},
    {"MinusZeroDigits", "-0.000", MinusZero},
    {"MinusSignThenExponentOnly", "-E5", MinusZero},
    {"BlankBeforeExponentLetterEndsTheNumber", "3 E2", 0x4008000000000000},
    {"ExponentLetterAfterPointOnly", ".E2", PlusZero},
    {"OtherLetterIsNoExponent", "3F2", 0x4008000000000000},
    {"HexDigitsAreLetters", "0x1F", PlusZero},
    {"SecondExponentSignEndsIt", "2E+-3", 0x4000000000000000},
    {"PointInExponentEndsIt", "2E1.5", 0x4034000000000000},
    {"ExponentMinusZero", "1E-0", One},
    {"SmallDAndLeadingZerosInExponent", "1d+0005", 0x40F86A0000000000},
    {"SevenThousandths", "7e-3", 0x3F7CAC083126E979},
    {"ThreeTenths", "0.3", 0x3FD3333333333334},
    {"PointMovesWithExponent", "123.456e-2", 0x3FF3C0C1FC8F3238},
};
INSTANTIATE_TEST_SUITE_P(BlanksSignsAndEndings, ParseNumberTable, testing::ValuesIn(kBlanksSignsAndEndings),
                         CaseName<ParseCase>);

const ParseCase kLongMantissas[] = {
    {"NineteenDigitsRaiseTheExponent", "1234567890123456789", 0x43B12210F47DE981},
    {"LeadingZeroBeforePointCountsAsDigit", "0.1234567890123456789", 0x3FBF9ADD3746F65F},
    {"DigitsAfterPointBeyondEighteenIgnored", "12345678901234567890.5", 0x43E56A95319D63E1},
    {"EighteenNinesAndAFraction", "999999999999999999.9", 0x43ABC16D674EC800},
    {"NineteenNines", "9999999999999999999", 0x43E158E460913D00},
    {"LeadingZerosCountTowardsEighteen", "00000000000000000012345", PlusZero},
    {"ZerosAfterPointCountTowardsEighteen", "0.0000000000000000000000001E+25", PlusZero},
    {"PiToTwentyOneDecimals", "3.14159265358979323846", 0x400921FB54442D19},
    {"TenToTheTwentyTwo", "1E22", 0x4480F0CF064DD592},
    {"TenToTheTwentyThree", "1E23", 0x44B52D02C7E14AF6},
};
INSTANTIATE_TEST_SUITE_P(LongMantissas, ParseNumberTable, testing::ValuesIn(kLongMantissas), CaseName<ParseCase>);

// Texts whose result depends on how each intermediate product is rounded to
// 64 bits: truncating it, or rounding a tie away from zero, changes the last
// bit of the double.
const ParseCase kIntermediateRounding[] = {
    {"ProductRoundedUpNotTruncated", "916E-21", 0x3C30E5B00CFF10EF},
    {"ProductRoundedUpAtMinus29", "8488e-29", 0x3ABA44E2ED5A3943},
    {"ProductTieToEvenAtMinus25", "10187E-25", 0x3B933E21849CF5B7},
    {"ProductTieToEvenAtPlus203", "800226E203", 0x6B4F28023021CEE8},
    {"ProductTieToEvenSixteenDigits", "5066944300946093E13", 0x45E47718FD2F2E48},
};
INSTANTIATE_TEST_SUITE_P(IntermediateRounding, ParseNumberTable, testing::ValuesIn(kIntermediateRounding),
                         CaseName<ParseCase>);

const ParseCase kExponentRange[] = {
    {"TenToThe308", "1E308", 0x7FE1CCF385EBC8A0},
    {"TenToThePlus308", "1E+308", 0x7FE1CCF385EBC8A0},
    {"LeadingZerosInExponent", "1e0000000308", 0x7FE1CCF385EBC8A0},
    {"TenToThe309IsOutOfRange", "1E309", One},
    {"TenToTheMinus309IsOutOfRange", "1E-309", One},
    {"TotalExponent309OverflowsAfterScaling", "10E308", PlusInfinity},
    {"PointBringsTotalBackTo308", "1.0E309", PlusInfinity},
    {"LargestEighteenDigitsAt308", "999999999999999999E308", PlusInfinity},
    {"TwiceTenTo308OverflowsJustPastTheTop", "2E308", PlusInfinity},
    {"ThriceTenTo308Overflows", "3E308", PlusInfinity},
    {"NegativeOverflowGivesMinusInfinity", "-999999999999999999E308", MinusInfinity},
    {"JustBelowTheLargestDouble", "1.797693134862315E308", 0x7FEFFFFFFFFFFFFC},
    {"LargestDoubleTextOverflowsThroughProducts", "1.7976931348623157E308", PlusInfinity},
    {"SameMantissaAsInteger", "17976931348623157E292", PlusInfinity},
    {"OnePointFiveTimesTenTo308", "1.5e308", 0x7FEAB36D48E1ACF1},
    {"EighteenDigitsAt290", "123456789012345678E290", 0x7FB194B14BE279E5},
    {"EighteenDigitsAtMinus300", "123456789012345678E-300", 0x05325BB52CFEE669},
    {"TenToTheMinus307", "1e-307", 0x0031FA182C40C60E},
    {"SubnormalTenToTheMinus308", "1e-308", 0x000730D67819E8D2},
    {"NegativeSubnormal", "-1E-308", 0x800730D67819E8D2},
    {"SubnormalRoundedThroughProducts", "2E-308", 0x000E61ACF033D1A5},
    {"SameSubnormalWithPointAdjustment", "0.2E-307", 0x000E61ACF033D1A5},
    {"NormalJustAboveSmallestNormal", "3E-308", 0x00159283684DBA77},
    {"NineTimesTenToTheMinus308", "9E-308", 0x00302DE28E3A4BD9},
    {"SmallestDoubleTextIsOutOfRange", "4.9E-324", 0x4048800000000000},
    {"MinusFiveEMinus324IsOutOfRange", "-5e-324", 0xC014000000000000},
    {"SmallestNormalTextIsOutOfRange", "2.2250738585072014E-308", 0x4353C33B72569C64},
    {"MantissaTooLongForTinyExponent", "0.000000000000000001E-290", PlusZero},
    {"ExponentDigitsPastTheReadLimit", "1E99999", One},
};
INSTANTIATE_TEST_SUITE_P(ExponentRange, ParseNumberTable, testing::ValuesIn(kExponentRange), CaseName<ParseCase>);

TEST(ParseNumber, ExponentReadingStopsOnceItReaches3276) {
  // Three thousand three hundred digits: the first eighteen give 10^17, the
  // other 3282 raise the exponent. After "-3276" the reading stops, so the
  // total is 6; had the "5" been read the total would be out of range.
  const std::string mantissa = "1" + std::string(3299, '0');
  EXPECT_EQ(Hex(ParsedBits(mantissa + "E-32765")), Hex(0x44B52D02C7E14AF6));  // 1e23
  // Below 3276 the next digit is still read: 32759 puts the total out of
  // range and the digit value 10^17 comes back unscaled.
  EXPECT_EQ(Hex(ParsedBits(mantissa + "E-32759")), Hex(0x4376345785D8A000));
}

TEST(ParseNumber, TakesOnlyTheBytesOfItsString) {
  // Strings are laid out one after another in the string space; the digits
  // that follow a string's last byte belong to the next one.
  String number{}, digitsAfter{}, exponent{}, exponentDigits{};
  TextOf(&number, "12");
  TextOf(&digitsAfter, "3");
  TextOf(&exponent, "1E");
  TextOf(&exponentDigits, "5");
  const uint64_t numberBits = ParsedBits(number);
  const uint64_t exponentBits = ParsedBits(exponent);
  ReleaseString(&exponentDigits);
  ReleaseString(&exponent);
  ReleaseString(&digitsAfter);
  ReleaseString(&number);
  EXPECT_EQ(Hex(numberBits), Hex(0x4028000000000000));
  EXPECT_EQ(Hex(exponentBits), Hex(One));
}

TEST(ParseNumber, LeavesItsArgumentUnchanged) {
  String text{};
  TextOf(&text, "  -12.5E1x");
  ParsedBits(text);
  const uint16_t length = text.length;
  const std::string bytes(reinterpret_cast<const char*>(text.bytes), length);
  ReleaseString(&text);
  ASSERT_EQ(length, 10);
  EXPECT_EQ(bytes, "  -12.5E1x");
}

// RoundToLong.

constexpr int32_t OutOfRange = -2147483647 - 1;

struct RoundCase {
  const char* name;
  uint64_t bits;
  int32_t expected;
};

class RoundToLongTable : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundToLongTable, GivesTheExpectedLong) {
  const RoundCase& c = GetParam();
  const Real x = RealOf(c.bits);
  EXPECT_EQ(RoundToLong(&x), c.expected) << Hex(c.bits);
}

const RoundCase kRoundCases[] = {
    {"PlusZero", 0x0000000000000000, 0},
    {"MinusZero", 0x8000000000000000, 0},
    {"SmallestSubnormal", 0x0000000000000001, 0},
    {"NegativeLargestSubnormal", 0x800FFFFFFFFFFFFF, 0},
    {"SmallestNormal", 0x0010000000000000, 0},
    {"JustBelowOneHalf", 0x3FDFFFFFFFFFFFFF, 0},        // 0.49999999999999994
    {"OneHalfToEvenZero", 0x3FE0000000000000, 0},       // 0.5
    {"JustAboveOneHalf", 0x3FE0000000000001, 1},        // 0.5000000000000001
    {"MinusOneHalfToZero", 0xBFE0000000000000, 0},      // -0.5
    {"SevenTenths", 0x3FE6666666666667, 1},             // 0.7000000000000001
    {"One", 0x3FF0000000000000, 1},
    {"MinusOne", 0xBFF0000000000000, -1},
    {"OnePointFiveToTwo", 0x3FF8000000000000, 2},       // 1.5
    {"MinusOnePointFive", 0xBFF8000000000000, -2},      // -1.5
    {"TwoPointFiveToTwo", 0x4004000000000000, 2},       // 2.5
    {"MinusTwoPointFive", 0xC004000000000000, -2},      // -2.5
    {"ThreePointFiveToFour", 0x400C000000000000, 4},    // 3.5
    {"JustBelowTwoPointFive", 0x4003FFFFFFFFFFFF, 2},   // 2.4999999999999996
    {"JustAboveTwoPointFive", 0x4004000000000001, 3},   // 2.5000000000000004
    {"FiveBeeps", 0x4014000000000000, 5},
    {"HalfAboveEvenLarge", 0x40FE240800000000, 123456},   // 123456.5
    {"HalfAboveOddLarge", 0x40FE241800000000, 123458},    // 123457.5
    {"ThreeQuartersUp", 0x41300000C0000000, 1048577},     // 1048576.75
    {"TwoToThe30PlusHalf", 0x41D0000000200000, 1073741824},  // 1073741824.5
    {"LargestLong", 0x41DFFFFFFFC00000, 2147483647},      // 2147483647.0
    {"LargestLongPlusFourTenths", 0x41DFFFFFFFD9999A, 2147483647},  // 2147483647.4
    {"LargestLongPlusHalfIsOutOfRange", 0x41DFFFFFFFE00000, OutOfRange},  // 2147483647.5
    {"LargestLongMinusHalfToEven", 0x41DFFFFFFFA00000, 2147483646},  // 2147483646.5
    {"TwoToThe31IsOutOfRange", 0x41E0000000000000, OutOfRange},  // 2147483648.0
    {"TwoToThe32IsNotWrappedToZero", 0x41F0000000000000, OutOfRange},  // 4294967296.0
    {"TwoToThe32PlusOneIsNotWrappedToOne", 0x41F0000000100000, OutOfRange},  // 4294967297.0
    {"SmallestLong", 0xC1E0000000000000, -2147483647 - 1},  // -2147483648.0
    {"SmallestLongMinusFourTenths", 0xC1E00000000CCCCD, -2147483647 - 1},  // -2147483648.4
    {"SmallestLongMinusHalfRoundsToEvenInRange", 0xC1E0000000100000, -2147483647 - 1},  // -2147483648.5
    {"SmallestLongPlusHalfToEven", 0xC1DFFFFFFFE00000, -2147483647 - 1},  // -2147483647.5
    {"SmallestLongPlusSixTenths", 0xC1DFFFFFFFD9999A, -2147483647},  // -2147483647.4
    {"SmallestLongMinusOneIsOutOfRange", 0xC1E0000000200000, OutOfRange},  // -2147483649.0
    {"TwoToThe52PlusOne", 0x4330000000000001, OutOfRange},
    {"TenToThe300", 0x7E37E43C8800759C, OutOfRange},
    {"MinusTenToThe300", 0xFE37E43C8800759C, OutOfRange},
    {"LargestDouble", 0x7FEFFFFFFFFFFFFF, OutOfRange},
    {"PlusInfinity", 0x7FF0000000000000, OutOfRange},
    {"MinusInfinity", 0xFFF0000000000000, OutOfRange},
    {"QuietNaN", 0x7FF8000000000000, OutOfRange},
    {"NegativeQuietNaN", 0xFFF8000000000000, OutOfRange},
    {"SignallingNaN", 0x7FF0000000000001, OutOfRange},
};
INSTANTIATE_TEST_SUITE_P(Cases, RoundToLongTable, testing::ValuesIn(kRoundCases), CaseName<RoundCase>);

}  // namespace
