#pragma once
// The generator every procedural particle value comes from. Its state is the bit
// pattern of a float in [1, 2): each step multiplies the whole pattern (exponent bits
// included) and adds, then keeps the 23 mantissa bits under the exponent of 1.0, so a
// value is the float minus 1, in [0, 1). Header only: the system's update and its
// drawing step the same generator.

#include <bit>
#include <cstdint>

namespace ParticleRandom {

constexpr uint32_t kMultiplier = 1103515245u;
constexpr uint32_t kIncrement = 12345u;
constexpr uint32_t kOneBits = 0x3F800000u;  // the pattern of 1.0f
// Draws per particle of an ordinary system, and of a state-based one (which reads
// position and velocity from its ring instead of drawing them).
constexpr int kDrawsPerParticle = 12;
constexpr int kDrawsPerStateBasedParticle = 6;

constexpr uint32_t Next(uint32_t state) { return ((state * kMultiplier + kIncrement) & 0x007FFFFFu) | kOneBits; }

// Steps the state and gives the value in [0, 1).
inline float Draw(uint32_t& state) {
  state = Next(state);
  return std::bit_cast<float>(state) - 1.0f;
}

// The state after `count` particles' draws.
constexpr uint32_t Skip(uint32_t state, uint32_t count, bool stateBased) {
  const uint64_t steps = uint64_t{count} * (stateBased ? kDrawsPerStateBasedParticle : kDrawsPerParticle);
  for (uint64_t i = 0; i < steps; ++i) state = Next(state);
  return state;
}

}  // namespace ParticleRandom
