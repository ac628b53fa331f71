#include "runtime/number.h"

#include "platform/platform.h"

// Number text is turned into a double the way an x87 coprocessor would do it:
// the digit value is loaded exactly, multiplied by one power-of-ten constant
// after another with every product rounded to a 64-bit significand, and only
// the final value is rounded to double. The arithmetic works on 64-bit
// numbers as four 16-bit pieces, least significant first: every step is a
// 16-bit operation, which real mode does in single instructions, and none
// needs a helper routine.

namespace {

constexpr uint16_t Pieces = 4;
constexpr uint16_t SignBit = 0x8000;     // of the top piece
constexpr uint16_t ExponentField = 0x7FF0;
constexpr uint16_t FractionOfTop = 0x000F;
constexpr uint16_t HiddenBitOfTop = 0x0010;
constexpr int16_t ExponentBias = 1023;
constexpr int16_t MaximumBiasedExponent = 2047;

// Digits beyond this many are not taken into the digit value, which keeps it
// below 10^18 and so exact in 64 bits.
constexpr uint16_t DigitsTaken = 18;
// Exponent digits are read only while the exponent is below this, so its value
// stays inside 16 bits.
constexpr int16_t ExponentReadLimit = 3276;
constexpr int16_t LargestDecimalExponent = 308;

// A positive value significand × 2^exponent in the manner of the x87 extended
// format: the significand has its top bit set. Its exponent range is far wider
// than any product of the parse can need, so it never overflows or underflows.
struct Extended {
  uint16_t significand[Pieces];
  int16_t exponent;
};

// 10 and 1/10 with 64-bit significands. Squared again and again in that
// precision, the k-th square rounded to 53 bits is the double nearest to
// 10^(2^k) or 10^-(2^k) for every k from 0 to 8: the factors need no table.
constexpr Extended Ten = {{0x0000, 0x0000, 0x0000, 0xA000}, -60};
constexpr Extended OneTenth = {{0xCCCD, 0xCCCC, 0xCCCC, 0xCCCC}, -67};
constexpr int16_t Factors = 9;

// The working values of one parse or rounding are program-wide: no routine
// here is re-entered, and each value is written before it is read.
struct Working {
  Extended x;                // the value being scaled
  Extended factor;           // the double nearest 10^(±2^k), normalised
  uint16_t product[2 * Pieces];
};
Working work PROGRAM_SCRATCH;

// Shifts `count` pieces left by one bit.
void ShiftLeft(uint16_t* pieces, uint16_t count) {
  uint16_t carry = 0;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t out = pieces[i] >> 15;
    pieces[i] = static_cast<uint16_t>(pieces[i] << 1 | carry);
    carry = out;
  }
}

// Adds one to the pieces of a significand; true when it carries out of the top piece.
bool Increment(uint16_t* pieces) {
  for (uint16_t i = 0; i < Pieces; ++i) {
    if (++pieces[i] != 0) return false;
  }
  return true;
}

// Rounding to nearest with ties to even of the kept pieces, given the first
// bit dropped and whether any later dropped bit was set. True when it carries
// out of the top piece.
bool RoundKept(uint16_t* kept, bool half, bool sticky) {
  if (half && (sticky || (kept[0] & 1) != 0)) return Increment(kept);
  return false;
}

// Shifts a significand right by `shift` bits, rounding to nearest with ties to even.
void ShiftRightRounded(uint16_t* pieces, int16_t shift) {
  bool half = false;
  bool sticky = false;
  for (; shift > 0; --shift) {
    sticky |= half;
    uint16_t carry = 0;
    for (uint16_t i = Pieces; i-- > 0;) {
      uint16_t out = pieces[i] & 1;
      pieces[i] = static_cast<uint16_t>(pieces[i] >> 1 | carry << 15);
      carry = out;
    }
    half = carry != 0;
  }
  RoundKept(pieces, half, sticky);
}

// Shifts the significand left until its top bit is set.
void Normalise(Extended& x) {
  while ((x.significand[Pieces - 1] & SignBit) == 0) {
    ShiftLeft(x.significand, Pieces);
    --x.exponent;
  }
}

// x × c, rounded to a 64-bit significand, to nearest with ties to even.
void MultiplyRounded(Extended& x, const Extended& c) {
  __builtin_memset(work.product, 0, sizeof work.product);
  for (uint16_t j = 0; j < Pieces; ++j) {
    // Each step is below 2^32: a 16 × 16-bit product plus two 16-bit terms.
    uint32_t carry = 0;
    for (uint16_t i = 0; i < Pieces; ++i) {
      carry += static_cast<uint32_t>(x.significand[i]) * c.significand[j] + work.product[i + j];
      work.product[i + j] = static_cast<uint16_t>(carry);
      carry >>= 16;
    }
    work.product[j + Pieces] = static_cast<uint16_t>(carry);
  }

  // Both factors lie in [2^63, 2^64), so the product has its top bit at 126
  // or 127; bring it to 127. The top four pieces are then the significand.
  x.exponent = static_cast<int16_t>(x.exponent + c.exponent + 64);
  if ((work.product[2 * Pieces - 1] & SignBit) == 0) {
    ShiftLeft(work.product, 2 * Pieces);
    --x.exponent;
  }
  uint16_t* high = work.product + Pieces;
  const bool half = (work.product[Pieces - 1] & SignBit) != 0;
  const bool sticky = (static_cast<uint16_t>(work.product[Pieces - 1] << 1) | work.product[2] | work.product[1] |
                       work.product[0]) != 0;
  if (RoundKept(high, half, sticky)) {  // carried out of the top bit
    high[Pieces - 1] = SignBit;
    ++x.exponent;
  }
  __builtin_memcpy(x.significand, high, sizeof x.significand);
}

// The factor 10^(2^k), or 10^-(2^k) when `reciprocal`: the k-th square of
// the start value, rounded to 53 bits as a double is, normalised again.
void MakeFactor(bool reciprocal, int16_t k) {
  work.factor = reciprocal ? OneTenth : Ten;
  for (; k > 0; --k) MultiplyRounded(work.factor, work.factor);
  ShiftRightRounded(work.factor.significand, 11);
  work.factor.exponent = static_cast<int16_t>(work.factor.exponent + 11);
  Normalise(work.factor);
}

// x rounded to double with gradual underflow, as the pieces of its bit
// pattern without sign, left in its significand.
void RoundToDouble(Extended& x) {
  // The value is significand/2^63 × 2^(exponent + 63).
  int16_t biased = static_cast<int16_t>(x.exponent + 63 + ExponentBias);
  uint16_t* kept = x.significand;
  if (biased >= MaximumBiasedExponent) {
    kept[0] = kept[1] = kept[2] = 0;
    kept[3] = ExponentField;
    return;
  }
  int16_t shift = 11;
  if (biased < 1) {  // subnormal: fewer significand bits left
    shift = static_cast<int16_t>(12 - biased);
    biased = 1;
  }
  ShiftRightRounded(kept, shift);
  // The kept bits hold the hidden bit of a normal number, which adds one to
  // the exponent field; a rounding up to the next power of two carries into
  // it, and a subnormal that rounded up to 2^52 becomes the smallest normal.
  kept[Pieces - 1] = static_cast<uint16_t>(kept[Pieces - 1] + ((biased - 1) << 4));
}

__attribute__((noinline)) bool IsDigit(uint8_t c) { return static_cast<uint8_t>(c - '0') <= 9; }
bool IsLeadingBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsExponentLetter(uint8_t c) { return (c | 0x20) == 'e' || (c | 0x20) == 'd'; }
bool IsSign(uint8_t c) { return c == '+' || c == '-'; }

// The number text being read, program-wide like the arithmetic's values.
struct Scan {
  const uint8_t* text;
  uint16_t length;
  uint16_t at;  // the next byte
};
Scan scan PROGRAM_SCRATCH;

// The next byte of the text, or 0 past its end. No rule of the grammar takes
// a 0, so the end stops every rule as a NUL in the text does.
uint8_t Peek() { return scan.at < scan.length ? scan.text[scan.at] : 0; }

// Takes a sign if one comes next; true for a minus.
__attribute__((noinline)) bool TakeSign() {
  const uint8_t c = Peek();
  if (!IsSign(c)) return false;
  ++scan.at;
  return c == '-';
}

// The digit value in x × 10^decimalExponent, as the pieces of a double's bit
// pattern, left in x's significand.
void ScaledMagnitude(int16_t decimalExponent) {
  Extended& x = work.x;
  if ((x.significand[0] | x.significand[1] | x.significand[2] | x.significand[3]) == 0) return;
  x.exponent = 0;
  Normalise(x);
  const bool reciprocal = decimalExponent < 0;
  const int16_t remaining = reciprocal ? static_cast<int16_t>(-decimalExponent) : decimalExponent;
  for (int16_t k = Factors - 1; k >= 0; --k) {
    if ((remaining >> k) & 1) {
      MakeFactor(reciprocal, k);
      MultiplyRounded(x, work.factor);
    }
  }
  RoundToDouble(x);
}

Real RealOfSignificand() {
  Real x;
  __builtin_memcpy(&x.bits, work.x.significand, sizeof x.bits);
  return x;
}

}  // namespace

Real ParseNumber(const String& s) {
  scan.text = s.bytes();
  scan.length = s.length();
  scan.at = 0;
  while (IsLeadingBlank(Peek())) ++scan.at;
  const bool negative = TakeSign();

  __builtin_memset(work.x.significand, 0, sizeof work.x.significand);
  uint16_t digitsTaken = 0;
  // Digits after the point lower it at most 18 times, digits beyond the 18th
  // before it raise it by one each: it stays far inside 16 bits.
  int16_t digitExponent = 0;
  bool afterPoint = false;
  for (;; ++scan.at) {
    const uint8_t c = Peek();
    if (IsDigit(c)) {
      if (digitsTaken < DigitsTaken) {
        // pieces × 10 + digit; the value stays below 10^18, so nothing overflows.
        uint32_t carry = static_cast<uint8_t>(c - '0');
        for (uint16_t p = 0; p < Pieces; ++p) {
          carry += static_cast<uint32_t>(work.x.significand[p]) * 10;
          work.x.significand[p] = static_cast<uint16_t>(carry);
          carry >>= 16;
        }
        ++digitsTaken;
        if (afterPoint) --digitExponent;
      } else if (!afterPoint) {
        ++digitExponent;
      }
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
  }

  int16_t exponent = 0;
  bool exponentNegative = false;
  if (IsExponentLetter(Peek())) {
    ++scan.at;
    exponentNegative = TakeSign();
    for (uint8_t c; IsDigit(c = Peek()) && exponent < ExponentReadLimit; ++scan.at) {
      exponent = static_cast<int16_t>(exponent * 10 + (c - '0'));
    }
  }

  // Out of range either way, the sum may leave 16 bits: it is formed in 32.
  int32_t total = digitExponent + static_cast<int32_t>(exponentNegative ? -exponent : exponent);
  if (total < -LargestDecimalExponent || total > LargestDecimalExponent) total = 0;
  ScaledMagnitude(static_cast<int16_t>(total));
  if (negative) work.x.significand[Pieces - 1] |= SignBit;
  return RealOfSignificand();
}

int32_t RoundToLong(Real x) {
  constexpr int32_t OutOfRange = static_cast<int32_t>(0x80000000u);
  uint16_t* pieces = work.x.significand;
  __builtin_memcpy(pieces, &x.bits, sizeof work.x.significand);
  const uint16_t top = pieces[Pieces - 1];
  const int16_t biased = static_cast<int16_t>((top & ExponentField) >> 4);
  if (biased == MaximumBiasedExponent) return OutOfRange;  // infinity or not a number
  const int16_t exponent = static_cast<int16_t>(biased - ExponentBias);
  if (exponent < -1) return 0;            // below one half, zeros and subnormals included
  if (exponent >= 31) return OutOfRange;  // at least 2^31 in magnitude

  // The value is significand × 2^(exponent - 52), with a shift between 22 and 53.
  pieces[Pieces - 1] = (top & FractionOfTop) | HiddenBitOfTop;
  ShiftRightRounded(pieces, static_cast<int16_t>(52 - exponent));
  // At most 2^31 is left, in the two low pieces.
  const uint32_t whole = pieces[0] | static_cast<uint32_t>(pieces[1]) << 16;
  if ((top & SignBit) != 0) {
    // -2^31 is in range.
    return static_cast<int32_t>(0u - whole);
  }
  if (whole > 0x7FFFFFFFu) return OutOfRange;
  return static_cast<int32_t>(whole);
}
