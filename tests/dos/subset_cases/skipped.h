/* Passes: what bcc does not see is C++, and what it sees is in the subset. */
#ifndef SKIPPED_H
#define SKIPPED_H

#include "platform/subset.h"

struct Pair {
  uint16_t low;
  uint16_t high;
#ifdef __cplusplus
  // Only g++ compiles this.
  bool operator==(const Pair& other) const { return low == other.low && high == other.high; }
#endif
};
typedef struct Pair Pair;

#ifdef __BCC__
#define PAIR_LOW(pair) ((pair)->low)
#else
constexpr uint16_t PairLow(const Pair& pair) { return pair.low; }
#define PAIR_LOW(pair) PairLow(*(pair))
#endif

#if defined(__cplusplus)
namespace pairs {
template <typename T> T Same(T value) { return value; }
}
#endif

/* A pointer to a struct, an array parameter, a function pointer and
   a static local with its initialiser. */
uint16_t Sum(const Pair *pair, const uint16_t words[], void (*done)(Pair *pair));
static const char Text[] = "// not a comment, and a \"class\"";

#endif
