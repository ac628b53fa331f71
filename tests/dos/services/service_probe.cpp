/* The number and text services on pseudo-random inputs, one line of results
   for each. The same source is compiled by bcc for PROBE.EXE and by g++ into
   the native test: where bcc's 16-bit int and g++'s 32-bit int could give
   different values, every intermediate is cast to a 16-bit type, and every
   32-bit argument is cast to its parameter's type, which bcc does not do.

   A line holds, in hexadecimal, the number of its input, then the inputs
   when they are asked for, then the results:
     iiii [N<number text> S<string> B<other string> P<pattern>
           A<left> <mid start> <mid count> <find start> <find text start>
            <long a> <long b> <real> <aliases> <ballast slot> <length>
            <offset> <slot looked at> <big length>]
     | <ParseNumber: 4 pieces, most significant first> <RoundToLong of it>
       <UpperCase> <TrimLeft> <TrimRight> <LeftText> <MidText>
       <FindBytes in S> <FindText in B> <CompareText S,B> <CompareText B,S>
       <CompareLong a,b> <CompareLong b,a> <RoundToLong of the real>
       <slot: length, first and last byte> <big: length> <StringSpaceFree>
   where a string result is its length and a digest of its bytes. */
#include "tests/dos/services/service_probe.h"

#include "platform/platform.h"
#include "runtime/console.h"
#include "runtime/number.h"
#include "runtime/text.h"

#define LineCapacity ((uint16_t)720)
#define NumberCapacity ((uint16_t)96)
#define StringLongest ((uint16_t)24)
#define PatternLongest ((uint16_t)5)
#define BallastSlots ((uint16_t)4)
#define BallastLongest ((uint16_t)512)
#define BallastPatternBytes ((uint16_t)1024)

/* --- The pseudo-random numbers ---------------------------------------------- */

/* xorshift32 (shifts 13, 17, 5), its 32-bit state kept as two 16-bit
   halves: each shift is then a few 16-bit operations, where bcc would call
   a helper that shifts a long one bit at a time. */
static uint16_t stateHigh PROGRAM_STATE;
static uint16_t stateLow PROGRAM_STATE;

static uint16_t Next16(void) {
  /* x ^= x << 13: the high half takes bits of the low half first */
  stateHigh ^= (uint16_t)((uint16_t)(stateHigh << 13) | (uint16_t)(stateLow >> 3));
  stateLow ^= (uint16_t)(stateLow << 13);
  /* x ^= x >> 17 */
  stateLow ^= (uint16_t)(stateHigh >> 1);
  /* x ^= x << 5 */
  stateHigh ^= (uint16_t)((uint16_t)(stateHigh << 5) | (uint16_t)(stateLow >> 11));
  stateLow ^= (uint16_t)(stateLow << 5);
  return stateHigh;
}

static uint32_t Next32(void) {
  uint16_t high = Next16();
  uint16_t low = Next16();
  return (uint32_t)high << 16 | low;
}

/* A number from 0 to n - 1; n is at least 1. */
static uint16_t Below(uint16_t n) { return (uint16_t)(Next16() % n); }

/* The pool of random bits that Bits takes from. */
static uint16_t pool PROGRAM_STATE;
static uint16_t poolBits PROGRAM_STATE;

/* `count` random bits, 1 to 15: a number from 0 to 2^count - 1, cheaper
   than Below, since one draw gives several. */
static uint16_t Bits(uint16_t count) {
  uint16_t bits;
  if (poolBits < count) {
    pool = Next16();
    poolBits = 16;
  }
  bits = (uint16_t)(pool & (uint16_t)((uint16_t)(1u << count) - 1));
  pool = (uint16_t)(pool >> count);
  poolBits = (uint16_t)(poolBits - count);
  return bits;
}

static void Seed(uint32_t seed) {
  uint32_t mixed = seed * 2654435761UL + 0x2545F491UL;
  uint16_t i;
  stateHigh = (uint16_t)(mixed >> 16);
  stateLow = (uint16_t)mixed;
  if ((stateHigh | stateLow) == 0) stateLow = 1;
  for (i = 0; i < 4; ++i) Next16();
}

/* --- The line being printed ------------------------------------------------ */

static const char HexDigits[] = "0123456789ABCDEF";

static uint8_t line[LineCapacity] PROGRAM_STATE;
static uint16_t lineLength PROGRAM_STATE;

static void PutByte(uint8_t byte) {
  if (lineLength < LineCapacity) line[lineLength++] = byte;
}

/* The last `digits` hexadecimal digits of `value`, written from the last. */
static void PutHex(uint16_t value, uint16_t digits) {
  uint8_t *out;
  if (digits > (uint16_t)(LineCapacity - lineLength)) return;
  lineLength = (uint16_t)(lineLength + digits);
  out = line + lineLength;
  for (; digits != 0; --digits) {
    *--out = (uint8_t)HexDigits[value & 15];
    value = (uint16_t)(value >> 4);
  }
}

static void PutLong(uint32_t value) {
  PutHex((uint16_t)(value >> 16), 4);
  PutHex((uint16_t)value, 4);
}

static void PutBytes(const uint8_t *bytes, uint16_t length) {
  uint16_t i;
  for (i = 0; i < length; ++i) PutHex((uint16_t)bytes[i], 2);
}

/* A field: a blank, then a letter that names it (0 for none). */
static void PutField(uint8_t name) {
  PutByte(' ');
  if (name != 0) PutByte(name);
}

/* A string result: its length and a digest of its bytes. */
static void PutString(const String *s) {
  uint16_t digest = 0;
  uint16_t i;
  for (i = 0; i < s->length; ++i) {
    digest = (uint16_t)((uint16_t)(digest << 5) | (uint16_t)(digest >> 11));
    digest = (uint16_t)(digest + s->bytes[i] + 1);
  }
  PutField(0);
  PutHex(s->length, 2);
  PutByte(':');
  PutHex(digest, 4);
}

static void PutReal(const Real *real) {
  PutHex(real->pieces[3], 4);
  PutHex(real->pieces[2], 4);
  PutHex(real->pieces[1], 4);
  PutHex(real->pieces[0], 4);
}

/* --- The inputs of one line ------------------------------------------------- */

static uint8_t numberBytes[NumberCapacity] PROGRAM_STATE;
static uint16_t numberLength PROGRAM_STATE;
static uint8_t sBytes[StringLongest + 1] PROGRAM_STATE;
static uint16_t sLength PROGRAM_STATE;
static uint8_t bBytes[StringLongest + 2] PROGRAM_STATE;
static uint16_t bLength PROGRAM_STATE;
static uint8_t pattern[PatternLongest] PROGRAM_STATE;
static uint16_t patternLength PROGRAM_STATE;
static int16_t leftCount PROGRAM_STATE;
static int16_t midStart PROGRAM_STATE;
static int16_t midCount PROGRAM_STATE;
static int16_t findStart PROGRAM_STATE;
static int16_t findTextStart PROGRAM_STATE;
static uint32_t longA PROGRAM_STATE;
static uint32_t longB PROGRAM_STATE;
static Real real PROGRAM_STATE;
static uint16_t aliases PROGRAM_STATE; /* bit set: the result goes to the argument's variable */
static uint16_t ballastSlot PROGRAM_STATE;
static uint16_t ballastLength PROGRAM_STATE;
static uint16_t ballastOffset PROGRAM_STATE;
static uint16_t slotLookedAt PROGRAM_STATE;
static uint16_t bigLength PROGRAM_STATE;

/* The string variables; every one is released before the program ends. */
static String tail PROGRAM_STATE;
static String number PROGRAM_STATE;
static String s PROGRAM_STATE;
static String b PROGRAM_STATE;
static String t PROGRAM_STATE;
static String upper PROGRAM_STATE;
static String trimmedLeft PROGRAM_STATE;
static String trimmedRight PROGRAM_STATE;
static String left PROGRAM_STATE;
static String mid PROGRAM_STATE;
static String big PROGRAM_STATE;
static String lineText PROGRAM_STATE;
/* Strings of up to 512 bytes, replaced one at a time, that keep part of
   the string space in use and in pieces, so that making a string sometimes
   compacts it and a large one sometimes does not fit. */
static String ballast[BallastSlots] PROGRAM_STATE;
static uint8_t ballastPattern[BallastPatternBytes] PROGRAM_STATE;

static const uint8_t Blanks[3] = {' ', '\t', '\n'};
static const uint8_t ExponentLetters[4] = {'E', 'e', 'D', 'd'};
/* Exponents at the edges: of the double range, of the digits taken, and of
   the limit past which no more exponent digits are read. */
#define EdgeExponents 36
static const char *const EdgeExponent[EdgeExponents] = {
    "0",    "1",    "9",    "15",   "16",    "17",    "18",    "19",    "20",    "22",  "23",   "306",
    "307",  "308",  "309",  "310",  "320",   "323",   "324",   "325",   "326",   "343", "999",  "1000",
    "3275", "3276", "3277", "3280", "32767", "32768", "65535", "99999", "00308", "000", "0309", "03277"};
/* Bytes that a number's grammar looks at, and some it does not. */
#define JunkBytes 22
static const uint8_t Junk[JunkBytes] = {'.',  '+', '-', 'e', 'E', 'd', 'D', 'x', ' ',  '\t', '\n',
                                        '\r', 0,   '0', '9', ',', 'f', '/', ':', 0x80, 0xB0, 0xFF};
/* Bytes of the random strings, most of them often: blanks for the trims,
   letters at the edges of the alphabet for UpperCase, a few repeated ones so
   that searches and comparisons find something. */
#define FrequentBytes 12
static const uint8_t Frequent[FrequentBytes] = {' ', 0, 'a', 'z', 'A', 'Z', '`', '{', 'q', 'Q', '\t', 0xE9};

static void PutNumberByte(uint8_t byte) {
  if (numberLength < NumberCapacity) numberBytes[numberLength++] = byte;
}

/* `count` digits, or zeros; four random digits come from one draw. */
static void PutDigits(uint16_t count, bool zeros) {
  uint16_t drawn = 0;
  uint16_t digitsInDrawn = 0;
  for (; count != 0; --count) {
    if (digitsInDrawn == 0) {
      drawn = Next16();
      digitsInDrawn = 4;
    }
    PutNumberByte((uint8_t)(zeros ? '0' : '0' + drawn % 10));
    drawn = (uint16_t)(drawn / 10);
    --digitsInDrawn;
  }
}

/* How many digits: up to 25, few most often. */
static uint16_t DigitCount(void) {
  if (Below(3) == 0) return Below(26);
  return Below(5);
}

static void PutSign(void) {
  uint16_t sign = Below(3);
  if (sign == 1) PutNumberByte('+');
  if (sign == 2) PutNumberByte('-');
}

static uint8_t JunkByte(void) {
  if (Bits(2) == 0) return (uint8_t)Bits(8);
  return Junk[Below(JunkBytes)];
}

static void PutText(const char *text) {
  for (; *text != 0; ++text) PutNumberByte((uint8_t)*text);
}

/* `value`, below 1000, as three decimal digits. */
static void PutDecimal(uint16_t value) {
  PutNumberByte((uint8_t)('0' + value / 100));
  PutNumberByte((uint8_t)('0' + value / 10 % 10));
  PutNumberByte((uint8_t)('0' + value % 10));
}

/* Digits at the top of the double range: the largest double, the two
   18-digit numbers either side of the half-way point above it, past which
   the value rounds to infinity, and nines. */
#define TopMantissas 4
static const char *const TopMantissa[TopMantissas] = {"17976931348623157", "179769313486231580", "179769313486231581",
                                                      "99999999999999999"};

/* A number at an edge of the double range: near the largest double, or 1 to
   3 times 10^-307, 10^-308 or 10^-309 written with or without a point. An
   exponent that puts the value outside 10^-308 to 10^308 is not applied,
   so 1 and 2 times 10^-308 are the only values below the smallest normal
   double that a number text gives. */
static void MakeRangeEdge(void) {
  const char *top;
  uint16_t zeros = 0;
  PutSign();
  if (Bits(1) == 0) {
    top = TopMantissa[Bits(2)];
    PutNumberByte((uint8_t)top[0]);
    PutNumberByte('.');
    PutText(top + 1);
    PutNumberByte(ExponentLetters[Bits(2)]);
    PutSign();
    PutDecimal((uint16_t)(306 + Below(3)));
    return;
  }
  if (Bits(1) == 0) { /* 0.001 and the like: each digit after the point lowers the exponent */
    zeros = (uint16_t)(1 + Bits(2));
    PutText("0.");
    PutDigits((uint16_t)(zeros - 1), true);
  }
  PutNumberByte((uint8_t)('1' + Below(3)));
  PutNumberByte(ExponentLetters[Bits(2)]);
  PutNumberByte('-');
  PutDecimal((uint16_t)(307 - zeros + Below(3)));
}

/* A number text: empty one time in eight, at an edge of the double range
   one time in eight; otherwise blanks, a sign, digits with leading zeros, a
   point and more digits, an exponent. Half of them are as the grammar has
   it, the rest have junk after or junk inside. */
static void MakeNumberText(void) {
  uint16_t form = Bits(3);
  uint16_t n;
  numberLength = 0;
  if (form == 0) return;
  if (Bits(1) == 0) {
    for (n = Bits(2); n != 0; --n) PutNumberByte(Blanks[Below(3)]);
  }
  if (form == 1) {
    MakeRangeEdge();
    return;
  }
  PutSign();
  if (Below(3) == 0) PutDigits(Below(12), true);
  PutDigits(DigitCount(), false);
  if (Bits(1) == 0) {
    PutNumberByte('.');
    if (Below(3) == 0) PutDigits(Below(12), true);
    PutDigits(DigitCount(), false);
  }
  if (Bits(1) == 0) {
    PutNumberByte(ExponentLetters[Bits(2)]);
    PutSign();
    if (Bits(1) == 0) {
      PutText(EdgeExponent[Below(EdgeExponents)]);
    } else {
      PutDigits(Below(6), false);
    }
  }
  if (form == 5) {
    for (n = (uint16_t)(1 + Below(3)); n != 0; --n) PutNumberByte(JunkByte());
  }
  if (form >= 6) {
    for (n = (uint16_t)(1 + Below(3)); n != 0; --n) {
      uint16_t at = Below((uint16_t)(numberLength + 1));
      uint16_t i;
      if (Bits(1) == 0 && at < numberLength) {
        numberBytes[at] = JunkByte();
      } else if (numberLength < NumberCapacity) {
        for (i = numberLength; i > at; --i) numberBytes[i] = numberBytes[i - 1];
        numberBytes[at] = JunkByte();
        ++numberLength;
      }
    }
  }
}

static uint8_t StringByte(void) {
  uint16_t r = Next16();
  if ((r & 15) < FrequentBytes) return Frequent[r & 15];
  return (uint8_t)(r >> 8);
}

/* A byte string of up to 24 bytes, with blanks at its ends half the time. */
static void MakeS(void) {
  uint16_t i;
  uint16_t n;
  sLength = Below((uint16_t)(StringLongest + 1));
  for (i = 0; i < sLength; ++i) sBytes[i] = StringByte();
  if (Bits(1) == 0) {
    n = Bits(2);
    for (i = 0; i < n && i < sLength; ++i) sBytes[i] = (uint8_t)(Bits(1) == 0 ? ' ' : 0);
  }
  if (Bits(1) == 0) {
    n = Bits(2);
    for (i = 0; i < n && i < sLength; ++i) sBytes[sLength - 1 - i] = (uint8_t)(Bits(1) == 0 ? ' ' : 0);
  }
}

/* The string S is compared with: itself, a prefix of it, it with one more
   byte, it with one byte changed, another string, or the empty string. */
static void MakeB(void) {
  uint16_t kind = Below(6);
  uint16_t i;
  bLength = 0;
  if (kind <= 3) {
    for (i = 0; i < sLength; ++i) bBytes[i] = sBytes[i];
    bLength = sLength;
  }
  if (kind == 1) bLength = Below((uint16_t)(sLength + 1));
  if (kind == 2) bBytes[bLength++] = StringByte();
  if (kind == 3 && sLength > 0) {
    i = Below(sLength);
    bBytes[i] = (uint8_t)(bBytes[i] + (Bits(1) == 0 ? 1 : 0xFF));
  }
  if (kind == 4) {
    bLength = Below((uint16_t)(StringLongest + 1));
    for (i = 0; i < bLength; ++i) bBytes[i] = StringByte();
  }
}

/* A pattern: a piece of S, or a few bytes of its kind. */
static void MakePattern(void) {
  uint16_t i;
  uint16_t from;
  uint16_t most;
  if (Bits(1) == 0 && sLength > 0) {
    from = Below(sLength);
    most = (uint16_t)(sLength - from);
    if (most > PatternLongest) most = PatternLongest;
    patternLength = Below((uint16_t)(most + 1));
    for (i = 0; i < patternLength; ++i) pattern[i] = sBytes[from + i];
  } else {
    patternLength = Bits(2);
    for (i = 0; i < patternLength; ++i) pattern[i] = StringByte();
  }
}

/* A count or position: any 16-bit value one time in four, otherwise one
   from just below 1 to just past the end of a string of `length` bytes. */
static int16_t Position(uint16_t length) {
  if (Bits(2) == 0) return (int16_t)Next16();
  return (int16_t)((int16_t)Below((uint16_t)(length + 5)) - 2);
}

#define LongEdges 8
static const uint32_t LongEdge[LongEdges] = {0UL,          1UL,          0xFFFFFFFFUL, 0x7FFFFFFFUL,
                                             0x80000000UL, 0x80000001UL, 0x7FFFFFFEUL, 0x00010000UL};

static void MakeLongs(void) {
  uint16_t kind = Below(7);
  longA = Bits(2) == 0 ? LongEdge[Below(LongEdges)] : Next32();
  longB = Next32();
  if (kind == 0) longB = longA;
  if (kind == 1) longB = longA + 1;
  if (kind == 2) longB = longA - 1;
  if (kind == 3) longB = longA ^ 0x80000000UL;
  if (kind == 4) longB = LongEdge[Below(LongEdges)];
  if (kind == 5) longB = (uint32_t)(uint16_t)longB; /* the high half zero */
}

/* Clears the lowest `bits` bits of the pieces, to make exact halves and
   whole numbers. */
static void ClearLowBits(uint16_t *pieces, uint16_t bits) {
  uint16_t p;
  for (p = 0; p < 4 && bits != 0; ++p) {
    if (bits >= 16) {
      pieces[p] = 0;
      bits = (uint16_t)(bits - 16);
    } else {
      pieces[p] = (uint16_t)(pieces[p] & (uint16_t) ~(uint16_t)(((uint16_t)1 << bits) - 1));
      bits = 0;
    }
  }
}

/* A real whose exponent lies mostly between -2 and 33, where RoundToLong
   rounds and reaches the edges of 32 bits. */
static void MakeReal(void) {
  uint16_t exponent;
  uint16_t sign;
  uint16_t i;
  for (i = 0; i < 3; ++i) real.pieces[i] = Next16();
  sign = Bits(1) == 0 ? 0 : (uint16_t)0x8000u;
  exponent = Bits(2) == 0 ? Bits(11) : (uint16_t)(1021 + Below(36));
  real.pieces[3] = (uint16_t)(sign | (uint16_t)(exponent << 4) | Bits(4));
  if (Bits(1) == 0) ClearLowBits(real.pieces, Below(53));
}

static void DrawInputs(void) {
  MakeNumberText();
  MakeS();
  MakeB();
  MakePattern();
  leftCount = Position(sLength);
  midStart = Position(sLength);
  midCount = Position(sLength);
  findStart = Position(sLength);
  findTextStart = Position(bLength);
  MakeLongs();
  MakeReal();
  aliases = Bits(5);
  ballastSlot = Bits(2);
  ballastLength = Bits(2) == 0 ? 0 : Bits(9);
  ballastOffset = Below((uint16_t)(BallastPatternBytes - BallastLongest));
  slotLookedAt = Bits(2);
  bigLength = Bits(2) == 0 ? (uint16_t)(8192 + Below(24577)) : Bits(6);
}

static void PutInputs(uint16_t index) {
  PutHex(index, 4);
  PutField('N');
  PutBytes(numberBytes, numberLength);
  PutField('S');
  PutBytes(sBytes, sLength);
  PutField('B');
  PutBytes(bBytes, bLength);
  PutField('P');
  PutBytes(pattern, patternLength);
  PutField('A');
  PutHex((uint16_t)leftCount, 4);
  PutField(0);
  PutHex((uint16_t)midStart, 4);
  PutField(0);
  PutHex((uint16_t)midCount, 4);
  PutField(0);
  PutHex((uint16_t)findStart, 4);
  PutField(0);
  PutHex((uint16_t)findTextStart, 4);
  PutField(0);
  PutLong((uint32_t)longA);
  PutField(0);
  PutLong((uint32_t)longB);
  PutField(0);
  PutReal(&real);
  PutField(0);
  PutHex(aliases, 2);
  PutField(0);
  PutHex(ballastSlot, 1);
  PutField(0);
  PutHex(ballastLength, 4);
  PutField(0);
  PutHex(ballastOffset, 4);
  PutField(0);
  PutHex(slotLookedAt, 1);
  PutField(0);
  PutHex(bigLength, 4);
}

/* --- The services ------------------------------------------------------------ */

static void ProbeNumber(void) {
  Real parsed;
  MakeString(&number, numberBytes, numberLength);
  ParseNumber(&number, &parsed);
  PutField(0);
  PutReal(&parsed);
  PutField(0);
  PutLong((uint32_t)RoundToLong(&parsed));
}

/* Whether the result of service `bit` goes to the variable of its argument:
   the variable then first holds a copy of S. */
static bool Aliased(uint16_t bit, String *result) {
  if ((aliases & (uint16_t)(1 << bit)) == 0) return false;
  AssignString(result, &s);
  return true;
}

static void ProbeText(void) {
  MakeString(&s, sBytes, sLength);
  MakeString(&b, bBytes, bLength);
  MakeString(&t, pattern, patternLength);

  UpperCase(&upper, Aliased(0, &upper) ? &upper : &s);
  PutString(&upper);
  TrimLeft(&trimmedLeft, Aliased(1, &trimmedLeft) ? &trimmedLeft : &s);
  PutString(&trimmedLeft);
  TrimRight(&trimmedRight, Aliased(2, &trimmedRight) ? &trimmedRight : &s);
  PutString(&trimmedRight);
  LeftText(&left, Aliased(3, &left) ? &left : &s, leftCount);
  PutString(&left);
  MidText(&mid, Aliased(4, &mid) ? &mid : &s, midStart, midCount);
  PutString(&mid);

  PutField(0);
  PutHex((uint16_t)FindBytes(&s, pattern, patternLength, findStart), 4);
  PutField(0);
  PutHex((uint16_t)FindText(&b, &t, findTextStart), 4);
  PutField(0);
  PutHex((uint16_t)(uint8_t)CompareText(&s, &b), 2);
  PutField(0);
  PutHex((uint16_t)(uint8_t)CompareText(&b, &s), 2);
  PutField(0);
  PutHex((uint16_t)(uint8_t)CompareLong((int32_t)longA, (int32_t)longB), 2);
  PutField(0);
  PutHex((uint16_t)(uint8_t)CompareLong((int32_t)longB, (int32_t)longA), 2);
  PutField(0);
  PutLong((uint32_t)RoundToLong(&real));
}

static void ProbeStringSpace(void) {
  const String *slot;
  MakeString(&ballast[ballastSlot], ballastPattern + ballastOffset, ballastLength);
  slot = &ballast[slotLookedAt];
  PutField(0);
  PutHex(slot->length, 4);
  PutByte(':');
  PutHex((uint16_t)(slot->length != 0 ? slot->bytes[0] : 0), 2);
  PutByte(':');
  PutHex((uint16_t)(slot->length != 0 ? slot->bytes[slot->length - 1] : 0), 2);
  StringOfLength(&big, bigLength);
  PutField(0);
  PutHex(big.length, 4);
  PutField(0);
  PutHex(StringSpaceFree(), 4);
  ReleaseString(&big);
}

static bool showInputs PROGRAM_STATE;

static void ProbeOne(uint16_t index) {
  DrawInputs();
  lineLength = 0;
  if (showInputs) {
    PutInputs(index);
  } else {
    PutHex(index, 4);
  }
  PutField('|');
  ProbeNumber();
  ProbeText();
  ProbeStringSpace();
  MakeString(&lineText, line, lineLength);
  PrintLine(&lineText);
  ReleaseString(&lineText);
}

/* --- The main flow ---------------------------------------------------------- */

static uint16_t tailAt PROGRAM_STATE;

/* The decimal number at `tailAt` in the tail, after blanks. */
static uint32_t TailNumber(void) {
  uint32_t value = 0;
  while (tailAt < tail.length && (tail.bytes[tailAt] == ' ' || tail.bytes[tailAt] == '\t')) ++tailAt;
  while (tailAt < tail.length && (uint8_t)(tail.bytes[tailAt] - '0') <= 9) {
    value = value * 10 + (uint32_t)(uint8_t)(tail.bytes[tailAt] - '0');
    ++tailAt;
  }
  return value;
}

void ServiceProbeMain(void) {
  uint16_t count;
  uint16_t index;
  uint16_t i;
  CommandTail(&tail);
  tailAt = 0;
  Seed((uint32_t)TailNumber());
  count = (uint16_t)TailNumber();
  showInputs = TailNumber() != 0;
  ReleaseString(&tail);
  for (i = 0; i < BallastPatternBytes; ++i) ballastPattern[i] = (uint8_t)(i * 7 + (i >> 7));

  for (index = 0; index < count; ++index) ProbeOne(index);

  ReleaseString(&number);
  ReleaseString(&s);
  ReleaseString(&b);
  ReleaseString(&t);
  ReleaseString(&upper);
  ReleaseString(&trimmedLeft);
  ReleaseString(&trimmedRight);
  ReleaseString(&left);
  ReleaseString(&mid);
  for (i = 0; i < BallastSlots; ++i) ReleaseString(&ballast[i]);
}
