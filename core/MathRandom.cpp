#include "core/MathRandom.h"

#include <atomic>

#include "platform/host/LinearCongruentialStep.h"

namespace {

// The generator's state; every read-modify-write is one compare-exchange, so two
// threads drawing at once each get a distinct step of the same sequence.
std::atomic<uint32_t> g_randomState{1};
std::atomic<bool> g_randomSeeded{false};

constexpr float kTwoToMinus31 = 1.0f / 2147483648.0f;

int32_t StepBits(uint32_t state) { return static_cast<int32_t>((state >> 16) & 0x7FFFu); }

uint32_t JoinRaw(uint32_t low, uint32_t high) { return (low | (high << 16)) & 0x7FFFFFFFu; }

// raw < 2^31 - 2^15, so the fraction stays below 1 in float.
float Fraction(uint32_t raw) { return static_cast<float>(raw) * kTwoToMinus31; }

float RawFraction() { return Fraction(MathFunRandomUI32Raw()); }

int64_t IntegerIn(int64_t min, int64_t max, uint32_t raw) {
  // Unsigned arithmetic wraps where the signed form would overflow; for the spans
  // callers use (below 2^32) the product is positive and the shift is the floor.
  const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min) + 1u;
  const auto product = static_cast<int64_t>(span * raw);
  return static_cast<int64_t>(static_cast<uint64_t>(min) + static_cast<uint64_t>(product >> 31));
}

}  // namespace

namespace kestrel::core {

int32_t RandomStep() {
  uint32_t state = g_randomState.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = kestrel::host::LinearCongruentialStep(state);
  } while (!g_randomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
  return StepBits(next);
}

bool IsRandomSeeded() { return g_randomSeeded.load(std::memory_order_relaxed); }

}  // namespace kestrel::core

void MathFunSRandom(uint32_t seed) {
  g_randomState.store(seed, std::memory_order_relaxed);
  g_randomSeeded.store(true, std::memory_order_relaxed);
}

uint32_t MathFunRandomUI32Raw() {
  const auto low = static_cast<uint32_t>(kestrel::core::RandomStep());
  const auto high = static_cast<uint32_t>(kestrel::core::RandomStep());
  return JoinRaw(low, high);
}

int64_t MathFunRandomI64(int64_t min, int64_t max) { return IntegerIn(min, max, MathFunRandomUI32Raw()); }

float MathFunRandomReal(float min, float max) { return min + (max - min) * RawFraction(); }

float MathFunRandomRealSigned(float min, float max) {
  if (min == max) return min;
  const float magnitude = min + (max - min) * RawFraction();
  const bool positive = (MathFunRandomUI32Raw() & 2u) != 0;
  return positive ? magnitude : -magnitude;
}

int32_t MathFunGetRandomPercent() {
  return static_cast<int32_t>((static_cast<uint64_t>(MathFunRandomUI32Raw()) * 100u) >> 31);
}

bool MathFunTestPercent(int64_t a, int64_t b) { return a < b; }

int32_t MathRandomStream::Step() {
  m_state = kestrel::host::LinearCongruentialStep(m_state);
  return StepBits(m_state);
}

uint32_t MathRandomStream::RandomUI32Raw() {
  const auto low = static_cast<uint32_t>(Step());
  const auto high = static_cast<uint32_t>(Step());
  return JoinRaw(low, high);
}

int64_t MathRandomStream::RandomI64(int64_t min, int64_t max) { return IntegerIn(min, max, RandomUI32Raw()); }

float MathRandomStream::RandomReal(float min, float max) { return min + (max - min) * Fraction(RandomUI32Raw()); }
