// ParseNumber against a second, independent parser over generated number
// texts. The second parser follows the same grammar but does its arithmetic
// on the host's x87 extended type, which is what the integer code imitates:
// load the digit value, multiply by each power-of-ten double in turn with a
// 64-bit significand, then convert to double. Every bit of every result must
// agree.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/number.h"
#include "runtime/text.h"

namespace {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the reference needs the x87 extended format with a 64-bit significand");

constexpr double kPowers[9] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
constexpr double kReciprocals[9] = {1e-1, 1e-2, 1e-4, 1e-8, 1e-16, 1e-32, 1e-64, 1e-128, 1e-256};

bool Digit(char c) { return c >= '0' && c <= '9'; }

uint64_t ReferenceParse(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) at++;

  bool minus = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) minus = text[at++] == '-';

  uint64_t digits = 0;
  int count = 0;
  long scale = 0;
  bool point = false;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '.') {
      if (point) break;
      point = true;
    } else if (Digit(c)) {
      if (count == 18) {
        scale += point ? 0 : 1;
      } else {
        digits = 10 * digits + static_cast<uint64_t>(c - '0');
        count++;
        scale -= point ? 1 : 0;
      }
    } else {
      break;
    }
    at++;
  }

  if (at < text.size() && (text[at] == 'E' || text[at] == 'e' || text[at] == 'D' || text[at] == 'd')) {
    at++;
    long sign = 1;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) sign = text[at++] == '-' ? -1 : 1;
    long exponent = 0;
    for (; at < text.size() && Digit(text[at]); at++) {
      if (exponent >= 3276) break;
      exponent = exponent * 10 + (text[at] - '0');
    }
    scale += sign * exponent;
  }
  if (scale > 308 || scale < -308) scale = 0;

  long double value = static_cast<long double>(digits);
  if (minus) value = -value;
  const double* factors = scale < 0 ? kReciprocals : kPowers;
  unsigned long magnitude = static_cast<unsigned long>(scale < 0 ? -scale : scale);
  for (int k = 8; k >= 0; k--) {
    if (magnitude >= (1ul << k)) {
      value *= static_cast<long double>(factors[k]);
      magnitude -= 1ul << k;
    }
  }
  const double result = static_cast<double>(value);
  uint64_t bits;
  std::memcpy(&bits, &result, sizeof bits);
  return bits;
}

// splitmix64: small, fast and the same on every host.
class Generator {
 public:
  explicit Generator(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  bool Chance(int percent) { return Below(100) < percent; }
  char OneOf(const char* choices, int n) { return choices[Below(n)]; }

 private:
  uint64_t state_;
};

int DigitCount(Generator& g) {
  switch (g.Below(6)) {
    case 0: return 0;
    case 1: return g.Between(1, 3);
    case 2: return g.Between(4, 17);
    case 3: return g.Between(17, 20);
    case 4: return g.Between(18, 40);
    default: return g.Chance(5) ? g.Between(40, 400) : g.Between(1, 25);
  }
}

void AppendDigits(Generator& g, std::string& text, int count) {
  const bool zerosFirst = g.Chance(15);
  const int zeros = zerosFirst ? g.Between(1, count > 0 ? count : 1) : 0;
  for (int i = 0; i < count; i++) {
    if (i < zeros) {
      text += '0';
    } else if (g.Chance(8)) {
      text += g.Chance(50) ? '9' : '0';  // runs that carry or round at the last place
    } else {
      text += static_cast<char>('0' + g.Below(10));
    }
  }
}

// A total decimal exponent with weight on both ends of the accepted range and
// just beyond them.
int TargetExponent(Generator& g) {
  switch (g.Below(8)) {
    case 0: return g.Between(-330, 330);
    case 1: return g.Between(300, 312);
    case 2: return g.Between(-312, -300);
    case 3: return g.Between(285, 300);   // long mantissas pushed past 308
    case 4: return g.Between(-300, -285);
    case 5: return g.Between(-25, 25);
    case 6: return g.Between(-340, -305);
    default: return g.Between(305, 340);
  }
}

std::string GenerateText(Generator& g) {
  std::string text;
  if (g.Chance(25)) {
    for (int n = g.Between(1, 3); n > 0; n--) text += g.OneOf(" \t\n", 3);
  }
  const int signKind = g.Below(3);
  if (signKind == 1) text += '+';
  if (signKind == 2) text += '-';
  if (signKind != 0 && g.Chance(2)) text += g.OneOf(" \t", 2);

  int before = 0;
  int after = 0;
  bool subnormalRange = false;
  int trailingZeros = 0;
  if (g.Chance(10)) {
    // A total exponent of -308 is the least that is scaled, and the digit
    // value is at least 1, so only 1 and 2 times 10^-308 come out subnormal.
    // Their texts vary in leading zeros, trailing zeros and the point.
    subnormalRange = true;
    trailingZeros = g.Between(0, 4);
    std::string digits(static_cast<size_t>(g.Between(0, 13)), '0');
    digits += static_cast<char>('1' + g.Below(3));
    digits += std::string(static_cast<size_t>(trailingZeros), '0');
    const int pointAt = g.Between(0, static_cast<int>(digits.size()));
    before = pointAt;
    after = static_cast<int>(digits.size()) - pointAt;
    text += digits.substr(0, static_cast<size_t>(pointAt));
    if (after > 0 || g.Chance(50)) text += '.';
    text += digits.substr(static_cast<size_t>(pointAt));
  } else {
    before = DigitCount(g);
    AppendDigits(g, text, before);
    if (g.Chance(60)) {
      text += '.';
      after = DigitCount(g);
      AppendDigits(g, text, after);
    }
  }

  if (subnormalRange || g.Chance(80)) {
    text += g.OneOf("EeDd", 4);
    // The exponent that the mantissa itself brings.
    const int taken = before >= 18 ? 18 : before;
    const int fromMantissa = before > 18 ? before - 18 : -(after < 18 - taken ? after : 18 - taken);
    const int kind = g.Below(20);
    if (kind == 0) {
      if (g.Chance(50)) text += g.OneOf("+-", 2);  // no digits at all
    } else if (kind == 1) {
      text += g.OneOf("+-", 2);
      text += std::to_string(g.Between(3260, 40000));  // past the read limit
    } else {
      const int total = subnormalRange ? -308 - trailingZeros + g.Between(-1, 2) : TargetExponent(g);
      const int exponent = total - fromMantissa;
      if (exponent < 0) {
        text += '-';
      } else if (g.Chance(50)) {
        text += g.Chance(80) ? '+' : '-';
      }
      if (g.Chance(10)) text += std::string(static_cast<size_t>(g.Between(1, 6)), '0');
      text += std::to_string(exponent < 0 ? -exponent : exponent);
    }
  }

  if (g.Chance(40)) {
    static constexpr char kJunk[] = "0123456789.+-eEdDxX, \t\nA&";
    for (int n = g.Between(1, 3); n > 0; n--) text += g.OneOf(kJunk, sizeof kJunk - 1);
    if (g.Chance(5)) text += '\0';
  }
  return text;
}

std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\t') {
      shown += "\\t";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return shown;
}

// The 64 bits of the double that `x` holds, its four pieces put together.
uint64_t BitsOf(const Real& x) {
  return static_cast<uint64_t>(x.pieces[0]) | static_cast<uint64_t>(x.pieces[1]) << 16 |
         static_cast<uint64_t>(x.pieces[2]) << 32 | static_cast<uint64_t>(x.pieces[3]) << 48;
}

// The bits ParseNumber gives for `text`. ParseNumber needs no machine: the
// text is made a string in the string space outside any program run, and
// released again at once.
uint64_t ParsedBits(const std::string& text) {
  String s{};
  MakeString(&s, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size()));
  Real result{};
  ParseNumber(&s, &result);
  ReleaseString(&s);
  return BitsOf(result);
}

std::string Hex(uint64_t bits) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%016llX", static_cast<unsigned long long>(bits));
  return buffer;
}

TEST(ParseNumberDifferential, AgreesBitForBitWithExtendedPrecisionReference) {
  constexpr int kTexts = 1'000'000;
  Generator g(0x5EED'2024'0308'0001u);

  int mismatches = 0;
  std::vector<std::string> firstMismatches;
  // How often the interesting kinds of result came up, so that a generator
  // drifting away from the edges shows.
  int infinities = 0, subnormals = 0, negativeZeros = 0, largeNormals = 0, tinyNormals = 0;

  for (int i = 0; i < kTexts; i++) {
    const std::string text = GenerateText(g);
    const uint64_t got = ParsedBits(text);
    const uint64_t want = ReferenceParse(text);
    if (got != want) {
      if (++mismatches <= 20) {
        firstMismatches.push_back("\"" + Shown(text) + "\": got " + Hex(got) + ", want " + Hex(want));
      }
    }
    const uint64_t magnitude = want & 0x7FFFFFFFFFFFFFFFu;
    const uint64_t exponentField = magnitude >> 52;
    if (magnitude == 0x7FF0000000000000u) infinities++;
    if (exponentField == 0 && magnitude != 0) subnormals++;
    if (want == 0x8000000000000000u) negativeZeros++;
    if (exponentField >= 0x7F0 && exponentField < 0x7FF) largeNormals++;
    if (exponentField >= 1 && exponentField < 0x010) tinyNormals++;
  }

  for (const std::string& m : firstMismatches) ADD_FAILURE() << m;
  EXPECT_EQ(mismatches, 0);

  EXPECT_GT(infinities, 1000);
  EXPECT_GT(subnormals, 1000);
  EXPECT_GT(negativeZeros, 1000);
  EXPECT_GT(largeNormals, 1000);
  EXPECT_GT(tinyNormals, 1000);
}

// The reference itself must give the documented worked results, or agreeing
// with it would prove little.
TEST(ParseNumberDifferential, ReferenceGivesTheWorkedResults) {
  EXPECT_EQ(Hex(ReferenceParse("0.7")), Hex(0x3FE6666666666667));
  EXPECT_EQ(Hex(ReferenceParse("2.51")), Hex(0x4004147AE147AE15));
  EXPECT_EQ(Hex(ReferenceParse("1D-1")), Hex(0x3FB999999999999A));
  EXPECT_EQ(Hex(ReferenceParse("5E400")), Hex(0x4014000000000000));
  EXPECT_EQ(Hex(ReferenceParse("0000000000000000001")), Hex(0x0000000000000000));
  EXPECT_EQ(Hex(ReferenceParse("  +7.25E1X")), Hex(0x4052200000000000));
  EXPECT_EQ(Hex(ReferenceParse("-")), Hex(0x8000000000000000));
  EXPECT_EQ(Hex(ReferenceParse("2E-308")), Hex(0x000E61ACF033D1A5));
  EXPECT_EQ(Hex(ReferenceParse("10E308")), Hex(0x7FF0000000000000));
}

}  // namespace
