#pragma once
// Angle functions, clamping and smoothing shared by the whole game.
//
// Angles are radians. Every sine, cosine, tangent, arc function and square root is
// taken from the C library in double precision and rounded to float, so results
// are the same bits on every build; the helpers in kestrel::core do exactly that
// and the rest of core math goes through them.

#include <cstdint>

namespace kestrel::core {

// Pi and the angles made of it, each the float nearest its value. Every other file
// takes them from here; code in platform/, which lies below core/, uses
// std::numbers::pi_v<float>, the same float.
inline constexpr float kPi = 3.14159265f;
inline constexpr float kHalfPi = 1.57079633f;
inline constexpr float kQuarterPi = 0.785398163f;
inline constexpr float kTwoPi = 6.28318531f;
static_assert(kHalfPi == kPi / 2.0f && kQuarterPi == kPi / 4.0f && kTwoPi == kPi * 2.0f);

// Degrees to radians and back: a value in degrees times kDegreesToRadians, a value in
// radians times kRadiansToDegrees (57.2957763671875, the float of 180 / pi).
inline constexpr float kDegreesToRadians = kPi / 180.0f;
inline constexpr float kRadiansToDegrees = 180.0f / kPi;
constexpr float DegreesToRadians(float degrees) { return degrees * kDegreesToRadians; }
constexpr float RadiansToDegrees(float radians) { return radians * kRadiansToDegrees; }

// Rotation builders quantise an angle to 2^24 units per turn before taking its sine
// and cosine. This is 2^24 / 2 pi rounded to float.
inline constexpr float kAngleUnitsPerRadian = 2670176.75f;
inline constexpr float kRadiansPerAngleUnit = kTwoPi / 16777216.0f;

// radians x kAngleUnitsPerRadian truncated toward zero. The conversion saturates:
// NaN and anything below -2^31 give INT32_MIN, anything from 2^31 up INT32_MAX.
int32_t AngleToUnits(float radians);

float SinF(float radians);
float CosF(float radians);
float TanF(float radians);
// The game's arc sine and arc cosine; start-up guards them (MathInstallArcGuards)
// before anything else runs.
void MathInstallArcGuards();
float AsinF(float value);
float AcosF(float value);
float AtanF(float value);
float Atan2F(float y, float x);
float SqrtF(float value);

}  // namespace kestrel::core

// atan2(-a, b) in radians, built on the arc tangent so that a = 0, b < 0 gives -pi
// and a = b = 0 gives pi/2. Turns a forward direction (x, y) into a heading when
// called as (x, y).
float MathFunAtan2F(float a, float b);

// The angle brought into [-pi, pi].
float MathFunNormalizeAngleNegativePiToPi(float x);

// Turns the pair (x, z) in place: x' = x cos + z sin, z' = z cos - x sin.
void MathFunRotateAboutY(float* x, float* z, float angle);

// Sine and cosine of an angle given in 2^24 units per turn.
void MathSinCos(int32_t units, float* sine, float* cosine);

// The library functions in single precision. The arc functions give NaN outside
// [-1, 1] until start-up installs the guards, which clamp the argument.
float MathTanf(float radians);
float MathArcCosf(float value);
float MathArcSinf(float value);

// Start-up step of the angle functions. Sines and cosines come from the library,
// so there are no tables to build and it does nothing.
void MathLLAngleInit();

// low when value < low, else high when value > high, else value.
template <typename T>
constexpr T MathFunClamp(T value, T low, T high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// Moves current toward target by rate x dt of the gap (rate per second, dt in
// seconds); gives target itself when rate x dt >= 1 or rate <= 0.
float MathFunLag(float target, float rate, float current, float dt);

// One step of a critically damped spring from current toward target. smoothTime is
// roughly the time to reach the target, dt the step; velocity is carried between
// calls by the caller and updated on every call. Within 0.01 of the target the
// target itself is returned.
float MathFunCriticallyDampedSmoothLag(float current, float target, float smoothTime, float dt,
                                       float& velocity);
