#pragma once
// The generator every procedural particle value comes from (core/FloatPatternRandom.h),
// and how far a system's draws step it. Header only: the system's update and its
// drawing step the same generator.

#include <cstdint>

#include "core/FloatPatternRandom.h"

namespace ParticleRandom {

using FloatPatternRandom::Draw;
using FloatPatternRandom::kOneBits;
using FloatPatternRandom::Next;

// Draws per particle of an ordinary system, and of a state-based one (which reads
// position and velocity from its ring instead of drawing them).
constexpr int kDrawsPerParticle = 12;
constexpr int kDrawsPerStateBasedParticle = 6;

// The state after `count` particles' draws.
constexpr uint32_t Skip(uint32_t state, uint32_t count, bool stateBased) {
  const uint64_t steps = uint64_t{count} * (stateBased ? kDrawsPerStateBasedParticle : kDrawsPerParticle);
  for (uint64_t i = 0; i < steps; ++i) state = Next(state);
  return state;
}

}  // namespace ParticleRandom
