// Looking for a seeding behind a generator state. MT19937's words are a sequence x: the seeding
// writes x[0..623] by x[i] = 1812433253 * (x[i-1] ^ (x[i-1] >> 30)) + i from x[0] = seed, and
// each renewal writes the next 624 by
//
//   x[i+624] = x[i+397] ^ Mag(upper bit of x[i] | low 31 bits of x[i+1]),
//
// where Mag(y) = (y >> 1) ^ (y odd ? 0x9908b0df : 0) is one to one. So the 624 words of one
// renewal give back the 624 before them, word by word from the last: x[i]'s upper bit from
// x[i+624] ^ x[i+397], its low bits from x[i+623] ^ x[i+396]. Only the first seeded word's low
// bits cannot come back that way (no renewal wrote x[0]); the seeding's own recurrence gives
// the seed from x[1] instead, and its upper bit must be the one recovered.
//
// A state is first brought to 624 words whose every bit still counts: when its next is 1 or
// more, word 0's low bits are never read again, so the words are renewed once (a renewal reads
// only word 0's upper bit); at next 0 every word is still to be drawn. Then each step back is
// one renewal undone, until the words are a seeding's or the bound is spent.
#include "board/board_generator_check.h"

namespace {

constexpr int kN = kRandomWords;
constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908b0dfu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7fffffffu;
constexpr uint32_t kInitMultiplier = 1812433253u;

constexpr uint32_t InverseOdd(uint32_t a) {
  uint32_t x = a;  // right in the lowest 3 bits; each step doubles the bits that are right
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}
constexpr uint32_t kInitInverse = InverseOdd(kInitMultiplier);
static_assert(kInitMultiplier * kInitInverse == 1u);

uint32_t Unmag(uint32_t t) {
  // Mag's upper bit is set exactly when y is odd (y >> 1 never has it, the matrix has).
  return (t & kUpper) ? ((t ^ kMatrix) << 1) | 1u : t << 1;
}

// The game's renewal, in place, as the platform's generator does it.
void Renew(uint32_t (&w)[kN]) {
  for (int i = 0; i < kN; ++i) {
    const uint32_t y = (w[i] & kUpper) | (w[(i + 1) % kN] & kLower);
    w[i] = w[(i + kShift) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
  }
}

// The 624 words before w, in w. b holds the earlier words at 0..623 and w at 624..1247.
void Unrenew(uint32_t (&w)[kN]) {
  uint32_t b[2 * kN];
  for (int i = 0; i < kN; ++i) b[kN + i] = w[i];
  for (int i = kN - 1; i >= 0; --i) {
    const uint32_t upper = Unmag(b[i + kN] ^ b[i + kShift]) & kUpper;
    // From x[i-1+624] = x[i-1+397] ^ Mag(... | low bits of x[i]). For the first word of a
    // seeding that renewal never was: those bits are wrong then, and the seed check knows.
    const uint32_t lower = Unmag(b[i + kN - 1] ^ b[i + kShift - 1]) & kLower;
    b[i] = upper | lower;
  }
  for (int i = 0; i < kN; ++i) w[i] = b[i];
}

uint32_t InitStep(uint32_t previous, uint32_t i) {
  return kInitMultiplier * (previous ^ (previous >> 30)) + i;
}

// The words a seeding writes, but for word 0's low bits, which no renewal reads.
bool SeededWords(const uint32_t (&w)[kN]) {
  if (w[2] != InitStep(w[1], 2)) return false;  // the usual way out, at once
  for (uint32_t i = 3; i < kN; ++i) {
    if (w[i] != InitStep(w[i - 1], i)) return false;
  }
  const uint32_t mixed = (w[1] - 1u) * kInitInverse;  // seed ^ (seed >> 30)
  const uint32_t seed = mixed ^ (mixed >> 30);
  return (seed & kUpper) == (w[0] & kUpper);
}

}  // namespace

bool GeneratorFromSomeSeed(const RandomState& state) {
  const uint32_t next = state.next > kN ? kN : state.next;
  uint32_t w[kN];
  for (int i = 0; i < kN; ++i) w[i] = state.words[i];
  // Undoing renewals from here: the words as given were renewed k times since the seeding,
  // and these words once more when next is 1 or more (k + 1 steps back to the seeding).
  uint32_t least = 1, most = kMaxGeneratorRenewals;
  if (next > 0) {
    Renew(w);
    // At 624 a seeding's own words (k = 0) are allowed; below it they were drawn, which no
    // seeding does: its first draw renews them.
    least = next == kN ? 1 : 2;
    most = kMaxGeneratorRenewals + 1;
  }
  bool zero = true;
  for (uint32_t word : w) zero = zero && word == 0;
  if (zero) return false;  // all zero stays all zero both ways, and no seeding writes it
  for (uint32_t back = 1; back <= most; ++back) {
    Unrenew(w);
    if (back >= least && SeededWords(w)) return true;
  }
  return false;
}
