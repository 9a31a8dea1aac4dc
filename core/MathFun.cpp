#include "core/MathFun.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace kestrel::core {

int32_t AngleToUnits(float radians) {
  const float units = radians * kAngleUnitsPerRadian;
  // The console's conversion saturated; on the host an out-of-range conversion is
  // undefined, so clamp first. 2^31 is exact in float.
  if (std::isnan(units) || units < -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (units >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(units);
}

float SinF(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
float CosF(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
float TanF(float radians) { return static_cast<float>(std::tan(static_cast<double>(radians))); }
namespace {
std::atomic<bool> g_arcGuards{false};

// Rounding can carry a cosine just past 1, where the routines give NaN: once the
// game has installed its guards, the argument is clamped into [-1, 1].
double Guarded(float value) {
  if (!g_arcGuards.load(std::memory_order_relaxed) || std::isnan(value)) return value;
  return std::fmax(-1.0, std::fmin(1.0, static_cast<double>(value)));
}
}  // namespace

void MathInstallArcGuards() { g_arcGuards.store(true); }

float AsinF(float value) { return static_cast<float>(std::asin(Guarded(value))); }
float AcosF(float value) { return static_cast<float>(std::acos(Guarded(value))); }
float AtanF(float value) { return static_cast<float>(std::atan(static_cast<double>(value))); }
float Atan2F(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float SqrtF(float value) { return static_cast<float>(std::sqrt(static_cast<double>(value))); }

}  // namespace kestrel::core

using namespace kestrel::core;

float MathFunAtan2F(float a, float b) {
  if (b > 0.0f) return AtanF(-a / b);
  if (b < 0.0f) {
    if (a < 0.0f) return kPi - AtanF(a / b);
    return -kPi - AtanF(a / b);
  }
  // b is zero (or NaN): straight along the a axis.
  return a <= 0.0f ? kHalfPi : -kHalfPi;
}

float MathFunNormalizeAngleNegativePiToPi(float x) {
  float angle = x - kTwoPi * std::trunc(x / kTwoPi);
  if (angle > kPi) {
    angle -= kTwoPi;
  } else if (angle < -kPi) {
    angle += kTwoPi;
  }
  return angle;
}

void MathFunRotateAboutY(float* x, float* z, float angle) {
  const float c = CosF(angle);
  const float s = SinF(angle);
  const float x0 = *x;
  const float z0 = *z;
  *x = x0 * c + z0 * s;
  *z = z0 * c - x0 * s;
}

void MathSinCos(int32_t units, float* sine, float* cosine) {
  const float radians = static_cast<float>(units) * kRadiansPerAngleUnit;
  *sine = SinF(radians);
  *cosine = CosF(radians);
}

float MathTanf(float radians) { return TanF(radians); }
float MathArcCosf(float value) { return AcosF(value); }
float MathArcSinf(float value) { return AsinF(value); }

void MathLLAngleInit() {}

float MathFunLag(float target, float rate, float current, float dt) {
  if (rate * dt >= 1.0f || rate <= 0.0f) return target;
  return current + dt * rate * (target - current);
}

float MathFunCriticallyDampedSmoothLag(float current, float target, float smoothTime, float dt,
                                       float& velocity) {
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  // A cheap approximation of exp(-x), good for the small steps of a frame.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  if (std::fabs(change) < 0.01f) return target;
  return target + (change + temp) * e;
}
