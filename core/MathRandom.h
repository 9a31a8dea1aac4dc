#pragma once
// The game's random numbers: one program-wide generator of the standard library's
// linear congruential form, state' = state x 1103515245 + 12345 (mod 2^32), each
// step giving bits 16 to 30 of the new state (0 to 32767). The state starts at 1;
// start-up seeds it once from the time base.
//
// Any thread may draw. Each step is one atomic update of the state, so concurrent
// callers share the one sequence and never tear it; which caller gets which step
// is then up to the scheduler, as it was on the console.

#include <cstdint>

namespace kestrel::core {

// One step of the generator, 0 to 32767: what the game's own calls of the standard
// library's rand() use, so that they share the sequence with the functions below.
int32_t RandomStep();

// True once MathFunSRandom has been called.
bool IsRandomSeeded();

}  // namespace kestrel::core

// Seeds the generator (the state becomes seed) and marks it seeded.
void MathFunSRandom(uint32_t seed);

// A raw value: r1 | (r2 << 16) from two steps, masked to 31 bits. Bit 15 is always 0.
uint32_t MathFunRandomUI32Raw();

// A uniform integer in [min, max], both included: min + floor((max - min + 1) x raw /
// 2^31) in 64-bit arithmetic. Callers pass min <= max and a span below 2^32.
int64_t MathFunRandomI64(int64_t min, int64_t max);

// min + (max - min) x raw x 2^-31: from min up to, not quite, max.
float MathFunRandomReal(float min, float max);

// A magnitude from MathFunRandomReal's formula with a random sign (four steps in
// all); min itself, with no steps, when min == max.
float MathFunRandomRealSigned(float min, float max);

// floor(raw x 100 / 2^31): 0 to 99.
int32_t MathFunGetRandomPercent();

// A roll against a percentage: a < b, as signed 64-bit values.
bool MathFunTestPercent(int64_t a, int64_t b);

// A private sequence of the same generator and the same formulas as the functions
// above, for an owner whose draws must not move the program-wide sequence (the game's
// other random choices stay where they were whatever the owner draws). One owner, one
// thread.
class MathRandomStream {
 public:
  explicit MathRandomStream(uint32_t seed = 1) : m_state(seed) {}
  void Seed(uint32_t seed) { m_state = seed; }
  // One step, 0 to 32767, as RandomStep gives it.
  int32_t Step();
  // As MathFunRandomUI32Raw, MathFunRandomI64 and MathFunRandomReal.
  uint32_t RandomUI32Raw();
  int64_t RandomI64(int64_t min, int64_t max);
  float RandomReal(float min, float max);

 private:
  uint32_t m_state;
};
