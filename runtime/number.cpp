#include "runtime/number.h"

// Number text is turned into a double the way an x87 coprocessor would do it:
// the digit value is loaded exactly, multiplied by one power-of-ten constant
// after another with every product rounded to a 64-bit significand, and only
// the final value is rounded to double. Everything here is integer arithmetic,
// and none of it needs a 64-bit division, so the real-mode build pulls in no
// helper routines.

namespace {

constexpr uint64_t SignBit = 0x8000000000000000u;
constexpr uint64_t FractionMask = 0x000FFFFFFFFFFFFFu;
constexpr uint64_t HiddenBit = 0x0010000000000000u;
constexpr uint64_t PositiveInfinity = 0x7FF0000000000000u;
constexpr int ExponentBias = 1023;
constexpr int MaximumBiasedExponent = 2047;

// Digits beyond this many are not taken into the digit value, which keeps it
// below 10^18 and so exact in 64 bits.
constexpr int DigitsTaken = 18;
// Exponent digits are read only while the exponent is below this, so its value
// stays well inside 16 bits.
constexpr int32_t ExponentReadLimit = 3276;
constexpr int32_t LargestDecimalExponent = 308;

// The doubles nearest to 10^(2^k) and to 10^-(2^k), for k = 0 to 8.
constexpr uint64_t PowersOfTen[9] = {
    0x4024000000000000u,  // 1e1
    0x4059000000000000u,  // 1e2
    0x40C3880000000000u,  // 1e4
    0x4197D78400000000u,  // 1e8
    0x4341C37937E08000u,  // 1e16
    0x4693B8B5B5056E17u,  // 1e32
    0x4D384F03E93FF9F5u,  // 1e64
    0x5A827748F9301D32u,  // 1e128
    0x75154FDD7F73BF3Cu,  // 1e256
};
constexpr uint64_t ReciprocalPowersOfTen[9] = {
    0x3FB999999999999Au,  // 1e-1
    0x3F847AE147AE147Bu,  // 1e-2
    0x3F1A36E2EB1C432Du,  // 1e-4
    0x3E45798EE2308C3Au,  // 1e-8
    0x3C9CD2B297D889BCu,  // 1e-16
    0x3949F623D5A8A733u,  // 1e-32
    0x32A50FFD44F4A73Du,  // 1e-64
    0x255BBA08CF8C979Du,  // 1e-128
    0x0AC8062864AC6F43u,  // 1e-256
};

// A positive value significand × 2^exponent in the manner of the x87 extended
// format: the significand has its top bit set. Its exponent range is far wider
// than any product of the parse can need, so it never overflows or underflows.
struct Extended {
  uint64_t significand;
  int32_t exponent;
};

struct Product128 {
  uint64_t high;
  uint64_t low;
};

Product128 Multiply64(uint64_t a, uint64_t b) {
  const uint64_t aLow = static_cast<uint32_t>(a);
  const uint64_t aHigh = a >> 32;
  const uint64_t bLow = static_cast<uint32_t>(b);
  const uint64_t bHigh = b >> 32;

  const uint64_t lowLow = aLow * bLow;
  const uint64_t lowHigh = aLow * bHigh;
  const uint64_t highLow = aHigh * bLow;
  const uint64_t highHigh = aHigh * bHigh;

  // The middle column cannot overflow: each term is below 2^32.
  const uint64_t middle = (lowLow >> 32) + static_cast<uint32_t>(lowHigh) + static_cast<uint32_t>(highLow);
  Product128 product;
  product.low = (middle << 32) | static_cast<uint32_t>(lowLow);
  product.high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
  return product;
}

Extended Normalise(uint64_t value) {
  Extended x{value, 0};
  while ((x.significand & SignBit) == 0) {
    x.significand <<= 1;
    --x.exponent;
  }
  return x;
}

// x × the double `constant` (a positive normal number), rounded to a 64-bit
// significand, to nearest with ties to even.
Extended MultiplyRounded(Extended x, uint64_t constant) {
  const int32_t biased = static_cast<int32_t>(constant >> 52);
  const uint64_t constantSignificand = ((constant & FractionMask) | HiddenBit) << 11;
  const int32_t constantExponent = biased - ExponentBias - 63;

  Product128 p = Multiply64(x.significand, constantSignificand);
  // Both factors lie in [2^63, 2^64), so the product has its top bit at 126
  // or 127; bring it to 127.
  int32_t exponent = x.exponent + constantExponent + 64;
  if ((p.high & SignBit) == 0) {
    p.high = (p.high << 1) | (p.low >> 63);
    p.low <<= 1;
    --exponent;
  }

  uint64_t significand = p.high;
  const bool roundUp = p.low > SignBit || (p.low == SignBit && (significand & 1) != 0);
  if (roundUp) {
    ++significand;
    if (significand == 0) {  // carried out of the top bit
      significand = SignBit;
      ++exponent;
    }
  }
  return Extended{significand, exponent};
}

// x rounded to double with gradual underflow, as its bit pattern without sign.
uint64_t RoundToDouble(Extended x) {
  // The value is significand/2^63 × 2^(exponent + 63).
  const int32_t biased = x.exponent + 63 + ExponentBias;
  int32_t shift = 11;
  if (biased < 1) shift = 12 - biased;  // subnormal: fewer significand bits left
  if (shift > 64) return 0;             // below half the smallest subnormal

  uint64_t kept;
  uint64_t rest;
  uint64_t half;
  if (shift == 64) {
    kept = 0;
    rest = x.significand;
    half = SignBit;
  } else {
    kept = x.significand >> shift;
    rest = x.significand & ((uint64_t{1} << shift) - 1);
    half = uint64_t{1} << (shift - 1);
  }
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;

  if (biased < 1) {
    // A subnormal that rounded up to 2^52 is the smallest normal number, and
    // its pattern is that same integer.
    return kept;
  }
  int32_t resultExponent = biased;
  if (kept == (HiddenBit << 1)) {
    kept >>= 1;
    ++resultExponent;
  }
  if (resultExponent >= MaximumBiasedExponent) return PositiveInfinity;
  return (static_cast<uint64_t>(resultExponent) << 52) | (kept & FractionMask);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLeadingBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsExponentLetter(uint8_t c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

uint64_t ScaledMagnitude(uint64_t digitValue, int32_t decimalExponent) {
  if (digitValue == 0) return 0;
  Extended x = Normalise(digitValue);
  const bool reciprocal = decimalExponent < 0;
  int32_t remaining = reciprocal ? -decimalExponent : decimalExponent;
  for (int k = 8; k >= 0; --k) {
    const int32_t step = int32_t{1} << k;
    if (remaining >= step) {
      x = MultiplyRounded(x, reciprocal ? ReciprocalPowersOfTen[k] : PowersOfTen[k]);
      remaining -= step;
    }
  }
  return RoundToDouble(x);
}

}  // namespace

Real ParseNumber(const String& s) {
  const uint16_t length = s.length();
  const uint8_t* text = s.bytes();
  uint16_t i = 0;
  while (i < length && IsLeadingBlank(text[i])) ++i;
  if (i == length) return Real{0};

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }

  uint64_t digitValue = 0;
  int digitsTaken = 0;
  int32_t decimalExponent = 0;
  bool afterPoint = false;
  for (; i < length; ++i) {
    const uint8_t c = text[i];
    if (IsDigit(c)) {
      if (digitsTaken < DigitsTaken) {
        digitValue = digitValue * 10 + (c - '0');
        ++digitsTaken;
        if (afterPoint) --decimalExponent;
      } else if (!afterPoint) {
        ++decimalExponent;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
  }

  if (i < length && IsExponentLetter(text[i])) {
    ++i;
    bool exponentNegative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
      exponentNegative = text[i] == '-';
      ++i;
    }
    int32_t exponent = 0;
    while (i < length && IsDigit(text[i]) && exponent < ExponentReadLimit) {
      exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    decimalExponent += exponentNegative ? -exponent : exponent;
  }

  if (decimalExponent < -LargestDecimalExponent || decimalExponent > LargestDecimalExponent) {
    decimalExponent = 0;
  }
  const uint64_t magnitude = ScaledMagnitude(digitValue, decimalExponent);
  return Real{negative ? (magnitude | SignBit) : magnitude};
}

int32_t RoundToLong(Real x) {
  constexpr int32_t OutOfRange = static_cast<int32_t>(0x80000000u);
  const bool negative = (x.bits & SignBit) != 0;
  const int32_t biased = static_cast<int32_t>((x.bits >> 52) & 0x7FF);
  if (biased == MaximumBiasedExponent) return OutOfRange;  // infinity or not a number
  const int32_t exponent = biased - ExponentBias;
  if (exponent < -1) return 0;         // below one half, zeros and subnormals included
  if (exponent >= 31) return OutOfRange;  // at least 2^31 in magnitude

  // The value is significand × 2^(exponent - 52), with shift between 22 and 53.
  const uint64_t significand = (x.bits & FractionMask) | HiddenBit;
  const int32_t shift = 52 - exponent;
  uint64_t whole = significand >> shift;
  const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;

  if (negative) {
    // whole is at most 2^31 here, and -2^31 is in range.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(whole));
  }
  if (whole > 0x7FFFFFFFu) return OutOfRange;
  return static_cast<int32_t>(whole);
}
