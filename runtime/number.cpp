#include "runtime/number.h"

/* Number text is turned into a double the way an x87 coprocessor would do it:
   the digit value is loaded exactly, multiplied by one power-of-ten constant
   after another with every product rounded to a 64-bit significand, and only
   the final value is rounded to double. The arithmetic works on 64-bit
   numbers as four 16-bit pieces, least significant first: every step is a
   16-bit operation, which an 8086 does in single instructions. */

#define Pieces 4
#define SignBit ((uint16_t)0x8000u) /* of the top piece */
#define ExponentField ((uint16_t)0x7FF0)
#define FractionOfTop ((uint16_t)0x000F)
#define HiddenBitOfTop ((uint16_t)0x0010)
#define ExponentBias 1023
#define MaximumBiasedExponent 2047

/* Digits beyond this many are not taken into the digit value, which keeps it
   below 10^18 and so exact in 64 bits. */
#define DigitsTaken 18
/* Exponent digits are read only while the exponent is below this, so its value
   stays inside 16 bits. */
#define ExponentReadLimit 3276
#define LargestDecimalExponent 308

/* A positive value significand x 2^exponent in the manner of the x87 extended
   format: the significand has its top bit set. Its exponent range is far wider
   than any product of the parse can need, so it never overflows or underflows. */
struct Extended {
  uint16_t significand[Pieces];
  int16_t exponent;
};
typedef struct Extended Extended;

/* 10 and 1/10 with 64-bit significands. Squared again and again in that
   precision, the k-th square rounded to 53 bits is the double nearest to
   10^(2^k) or 10^-(2^k) for every k from 0 to 8: the factors need no table. */
static const Extended Ten = {{0x0000, 0x0000, 0x0000, 0xA000u}, -60};
static const Extended OneTenth = {{0xCCCDu, 0xCCCCu, 0xCCCCu, 0xCCCCu}, -67};
#define Factors 9

/* The working values of one parse or rounding are program-wide: no routine
   here is re-entered, and each value is written before it is read. */
static Extended x;      /* the value being scaled */
static Extended factor; /* the double nearest 10^(+-2^k), normalised */
static uint16_t product[2 * Pieces];

/* Shifts `count` pieces left by one bit. */
static void ShiftLeft(uint16_t *pieces, uint16_t count) {
  uint16_t carry = 0;
  for (; count != 0; --count) {
    uint16_t out = (uint16_t)(*pieces >> 15);
    *pieces = (uint16_t)(*pieces << 1 | carry);
    ++pieces;
    carry = out;
  }
}

/* Adds one to the pieces of a significand; true when it carries out of the top piece. */
static bool Increment(uint16_t *pieces) {
  uint16_t count;
  for (count = Pieces; count != 0; --count) {
    if (++*pieces++ != 0) return false;
  }
  return true;
}

/* The bits a rounding drops, in the two low bits of a word: */
#define HalfDropped 2 /* the first bit dropped */
#define MoreDropped 1 /* any later dropped bit */

/* Rounding to nearest with ties to even of the kept pieces, given the bits
   dropped. True when it carries out of the top piece. */
static bool RoundKept(uint16_t *kept, uint16_t dropped) {
  if ((dropped & HalfDropped) != 0 && ((dropped & MoreDropped) != 0 || (kept[0] & 1) != 0)) return Increment(kept);
  return false;
}

/* Shifts a significand right by `shift` bits, rounding to nearest with ties to even. */
static void ShiftRightRounded(uint16_t *pieces, int16_t shift) {
  uint16_t dropped = 0;
  for (; shift > 0; --shift) {
    uint16_t *piece = pieces + Pieces;
    uint16_t carry = 0;
    if (dropped != 0) dropped = MoreDropped;
    do {
      uint16_t out = (uint16_t)(*--piece & 1);
      *piece = (uint16_t)(*piece >> 1 | carry << 15);
      carry = out;
    } while (piece != pieces);
    if (carry != 0) dropped |= HalfDropped;
  }
  RoundKept(pieces, dropped);
}

/* Shifts the significand left until its top bit is set. */
static void Normalise(Extended *e) {
  while ((e->significand[Pieces - 1] & SignBit) == 0) {
    ShiftLeft(e->significand, Pieces);
    --e->exponent;
  }
}

/* e x c, rounded to a 64-bit significand, to nearest with ties to even. */
static void MultiplyRounded(Extended *e, const Extended *c) {
  uint16_t *high = product + Pieces;
  uint16_t j;
  uint16_t dropped = 0;
  memset(product, 0, sizeof product);
  for (j = 0; j < Pieces; ++j) {
    /* Each step is below 2^32: a 16 x 16-bit product plus two 16-bit terms. */
    uint32_t carry = 0;
    uint16_t factorPiece = c->significand[j];
    const uint16_t *piece = e->significand;
    uint16_t *out = product + j;
    uint16_t i;
    for (i = Pieces; i != 0; --i) {
      carry += (uint32_t)*piece++ * factorPiece + *out;
      *out++ = (uint16_t)carry;
      carry >>= 16;
    }
    *out = (uint16_t)carry;
  }

  /* Both factors lie in [2^63, 2^64), so the product has its top bit at 126
     or 127; bring it to 127. The top four pieces are then the significand. */
  e->exponent = (int16_t)(e->exponent + c->exponent + 64);
  if ((product[2 * Pieces - 1] & SignBit) == 0) {
    ShiftLeft(product, 2 * Pieces);
    --e->exponent;
  }
  if ((product[Pieces - 1] & SignBit) != 0) dropped = HalfDropped;
  if (((uint16_t)(product[Pieces - 1] << 1) | product[2] | product[1] | product[0]) != 0) dropped |= MoreDropped;
  if (RoundKept(high, dropped)) { /* carried out of the top bit */
    high[Pieces - 1] = SignBit;
    ++e->exponent;
  }
  memcpy(e->significand, high, sizeof e->significand);
}

/* The factor 10^(2^k), or 10^-(2^k) when `reciprocal`: the k-th square of
   the start value, rounded to 53 bits as a double is, normalised again. */
static void MakeFactor(bool reciprocal, int16_t k) {
  memcpy(&factor, reciprocal ? &OneTenth : &Ten, sizeof factor);
  for (; k > 0; --k) MultiplyRounded(&factor, &factor);
  ShiftRightRounded(factor.significand, 11);
  factor.exponent = (int16_t)(factor.exponent + 11);
  Normalise(&factor);
}

/* e rounded to double with gradual underflow, as the pieces of its bit
   pattern without sign, left in its significand. */
static void RoundToDouble(Extended *e) {
  /* The value is significand/2^63 x 2^(exponent + 63). */
  int16_t biased = (int16_t)(e->exponent + 63 + ExponentBias);
  uint16_t *kept = e->significand;
  int16_t shift = 11;
  if (biased >= MaximumBiasedExponent) {
    kept[0] = 0;
    kept[1] = 0;
    kept[2] = 0;
    kept[3] = ExponentField;
    return;
  }
  if (biased < 1) { /* subnormal: fewer significand bits left */
    shift = (int16_t)(12 - biased);
    biased = 1;
  }
  ShiftRightRounded(kept, shift);
  /* The kept bits hold the hidden bit of a normal number, which adds one to
     the exponent field; a rounding up to the next power of two carries into
     it, and a subnormal that rounded up to 2^52 becomes the smallest normal. */
  kept[Pieces - 1] = (uint16_t)(kept[Pieces - 1] + (uint16_t)((uint16_t)(biased - 1) << 4));
}

/* Tests of one byte, written out where they are used: a call costs more bytes on an 8086. */
#define IsDigit(c) ((uint8_t)((c) - '0') <= 9)
#define IsLeadingBlank(c) ((c) == ' ' || (c) == '\t' || (c) == '\n')
#define IsExponentLetter(c) (((c) | 0x20) == 'e' || ((c) | 0x20) == 'd')

/* The number text being read, program-wide like the arithmetic's values. */
static const uint8_t *scanText;
static uint16_t scanLength;
static uint16_t scanAt; /* the next byte */

/* The next byte of the text, or 0 past its end. No rule of the grammar takes
   a 0, so the end stops every rule as a NUL in the text does. */
static uint8_t Peek(void) { return scanAt < scanLength ? scanText[scanAt] : 0; }

/* Takes a sign if one comes next; true for a minus. */
static bool TakeSign(void) {
  uint8_t c = Peek();
  if (c != '+' && c != '-') return false;
  ++scanAt;
  return c == '-';
}

/* The digit value in x x 10^decimalExponent, as the pieces of a double's bit
   pattern, left in x's significand. */
static void ScaledMagnitude(int16_t decimalExponent) {
  bool reciprocal = decimalExponent < 0;
  int16_t remaining = reciprocal ? (int16_t)-decimalExponent : decimalExponent;
  int16_t k;
  if ((x.significand[0] | x.significand[1] | x.significand[2] | x.significand[3]) == 0) return;
  x.exponent = 0;
  Normalise(&x);
  for (k = Factors - 1; k >= 0; --k) {
    if (((remaining >> k) & 1) != 0) {
      MakeFactor(reciprocal, k);
      MultiplyRounded(&x, &factor);
    }
  }
  RoundToDouble(&x);
}

/* The next digit, taken into the digit value: pieces x 10 + digit; the value
   stays below 10^18, so nothing overflows. */
static void TakeDigit(uint8_t digit) {
  uint32_t carry = digit;
  uint16_t p;
  for (p = 0; p < Pieces; ++p) {
    carry += (uint32_t)x.significand[p] * 10;
    x.significand[p] = (uint16_t)carry;
    carry >>= 16;
  }
}

void ParseNumber(const String *s, Real *result) {
  bool negative;
  uint16_t digitsTaken = 0;
  /* Digits after the point lower it at most 18 times, digits beyond the 18th
     before it raise it by one each: it stays far inside 16 bits. */
  int16_t digitExponent = 0;
  bool afterPoint = false;
  int16_t exponent = 0;
  bool exponentNegative = false;
  int32_t total;
  uint8_t c;

  scanText = s->bytes;
  scanLength = s->length;
  scanAt = 0;
  for (;;) {
    c = Peek();
    if (!IsLeadingBlank(c)) break;
    ++scanAt;
  }
  negative = TakeSign();

  memset(x.significand, 0, sizeof x.significand);
  for (;; ++scanAt) {
    c = Peek();
    if (IsDigit(c)) {
      if (digitsTaken < DigitsTaken) {
        TakeDigit((uint8_t)(c - '0'));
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

  c = Peek();
  if (IsExponentLetter(c)) {
    ++scanAt;
    exponentNegative = TakeSign();
    for (;;) {
      c = Peek();
      if (!IsDigit(c) || exponent >= ExponentReadLimit) break;
      exponent = (int16_t)(exponent * 10 + (c - '0'));
      ++scanAt;
    }
  }

  /* Out of range either way, the sum may leave 16 bits: it is formed in 32. */
  total = (int32_t)digitExponent + (int32_t)(exponentNegative ? -exponent : exponent);
  if (total < -LargestDecimalExponent || total > LargestDecimalExponent) total = 0;
  ScaledMagnitude((int16_t)total);
  if (negative) x.significand[Pieces - 1] |= SignBit;
  memcpy(result->pieces, x.significand, sizeof result->pieces);
}

int32_t RoundToLong(const Real *real) {
  uint16_t *pieces = x.significand;
  uint16_t top = real->pieces[Pieces - 1];
  int16_t exponent = (int16_t)(((top & ExponentField) >> 4) - ExponentBias);
  uint32_t whole;
  if (exponent < -1) return 0; /* below one half, zeros and subnormals included */
  /* At least 2^31 in magnitude, an infinity or not a number: out of range. */
  whole = 0x80000000UL;
  if (exponent < 31) {
    /* The value is significand x 2^(exponent - 52), with a shift between 22 and 53. */
    memcpy(pieces, real->pieces, sizeof real->pieces);
    pieces[Pieces - 1] = (uint16_t)((top & FractionOfTop) | HiddenBitOfTop);
    ShiftRightRounded(pieces, (int16_t)(52 - exponent));
    /* At most 2^31 is left, in the two low pieces: -2^31 is in range, and
       2^31 itself comes out as the value for out of range. */
    whole = pieces[0] | (uint32_t)pieces[1] << 16;
    if ((top & SignBit) != 0) whole = 0 - whole;
  }
  return (int32_t)whole;
}
