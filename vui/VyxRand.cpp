/*
 * Gives 32-bit pseudo-random numbers from a Mersenne Twister whose state is shared by the whole
 * program. VyxRand hands out the 624 state words in turn, tempered, and renews the block when they
 * run out. Without an earlier VyxSeedRand, the first call seeds with a fixed default, so runs
 * repeat the same sequence.
 */
#include "vui/VyxRand.h"

namespace {

constexpr int32_t kN = 624;
constexpr int32_t kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kDefaultSeed = 4357;

uint32_t s_RandState[kN];
int32_t s_RandNext = 0;
int32_t s_RandLeft = -1;

uint32_t Mix(uint32_t u, uint32_t v) {
  const uint32_t y = (u & 0x80000000u) | (v & 0x7fffffffu);
  return (y >> 1) ^ ((v & 1u) ? kMatrix : 0u);
}

uint32_t Temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  return y ^ (y >> 18);
}

uint32_t _randReloadMersenneTwister() {
  // Only the initial -1, counted down to -2, gets here unseeded; after VyxSeedRand or a used-up
  // block the value is -1.
  if (s_RandLeft < -1) VyxSeedRand(kDefaultSeed);
  s_RandLeft = kN - 1;
  s_RandNext = 1;
  uint32_t* s = s_RandState;
  for (int32_t i = 0; i < kN - kM; ++i) s[i] = s[i + kM] ^ Mix(s[i], s[i + 1]);
  // From here on the words read at i - 227 are already new ones, so the loops must run upwards.
  for (int32_t i = kN - kM; i < kN - 1; ++i) s[i] = s[i + kM - kN] ^ Mix(s[i], s[i + 1]);
  s[kN - 1] = s[kM - 1] ^ Mix(s[kN - 1], s[0]);
  return Temper(s[0]);
}

}  // namespace

void VyxSeedRand(uint32_t seed) {
  // Forced odd, so the products below never become 0; seeds 4 and 5 therefore give the same
  // sequence.
  uint32_t x = seed | 1u;
  s_RandState[0] = x;
  for (int32_t i = 1; i < kN; ++i) {
    x *= 69069u;
    s_RandState[i] = x;
  }
  s_RandLeft = 0;
}

uint32_t VyxRand() {
  if (--s_RandLeft < 0) return _randReloadMersenneTwister();
  return Temper(s_RandState[s_RandNext++]);
}
