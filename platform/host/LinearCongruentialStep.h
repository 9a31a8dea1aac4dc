#pragma once
// The step of the standard library's linear congruential generator, which the game's
// random numbers, the particle systems' float-pattern generator and the physics kit's
// tread controller all take: state' = state x 1103515245 + 12345, wrapping modulo
// 2^32. Header only.

#include <cstdint>

namespace kestrel::host {

inline constexpr uint32_t kRandomMultiplier = 1103515245u;
inline constexpr uint32_t kRandomIncrement = 12345u;

constexpr uint32_t LinearCongruentialStep(uint32_t state) { return state * kRandomMultiplier + kRandomIncrement; }

}  // namespace kestrel::host
