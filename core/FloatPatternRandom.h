#pragma once
// A generator whose state is the bit pattern of a float in [1, 2): each step multiplies
// the whole pattern (exponent bits included) and adds, then keeps the 23 mantissa bits
// under the exponent of 1.0, so a value is the float minus 1, in [0, 1). The particle
// systems draw every procedural value from it, and the particle system volumes place
// their spawns with a state of their own. Header only.

#include <bit>
#include <cstdint>

#include "platform/host/LinearCongruentialStep.h"

namespace FloatPatternRandom {

constexpr uint32_t kOneBits = 0x3F800000u;  // the pattern of 1.0f

constexpr uint32_t Next(uint32_t state) {
  return (kestrel::host::LinearCongruentialStep(state) & 0x007FFFFFu) | kOneBits;
}

// Steps the state and gives the value in [0, 1).
inline float Draw(uint32_t& state) {
  state = Next(state);
  return std::bit_cast<float>(state) - 1.0f;
}

}  // namespace FloatPatternRandom
