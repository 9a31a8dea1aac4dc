/*
 * Evaluates scalar clip channels, compares them and checks their floats on load. The header's
 * Serialize methods pass their floats to RequireFiniteValues, which fails the input at the first
 * bad one. Keyed classes then blend the two keys a timestamp names, which must be below n as
 * nothing here checks them, and the time curves use only the time. Raw, constant and curve
 * channels compare within the compression tolerance, quantised ones exactly.
 */
#include "anim/data/ScalarChannels.h"

#include <cmath>

#include "core/IRegisterSerializable.h"

namespace ORVO::Character {

// Constant-initialised, so the tables are complete before the registrations below run.
constinit const EvaluatorTable F1Channel::kTable = MakeEvaluatorTable<F1Channel>();
constinit const EvaluatorTable F1Constant::kTable = MakeEvaluatorTable<F1Constant>();
constinit const EvaluatorTable F1Quant8::kTable = MakeEvaluatorTable<F1Quant8>();
constinit const EvaluatorTable F1Quant16::kTable = MakeEvaluatorTable<F1Quant16>();
constinit const EvaluatorTable F1Linear::kTable = MakeEvaluatorTable<F1Linear>();
constinit const EvaluatorTable F1Cubic::kTable = MakeEvaluatorTable<F1Cubic>();

namespace {

Serialize::RegisterSerializable s_f1Channel{Serialize::TableFor<F1Channel>()};
Serialize::RegisterSerializable s_f1Constant{Serialize::TableFor<F1Constant>()};
Serialize::RegisterSerializable s_f1Quant8{Serialize::TableFor<F1Quant8>()};
Serialize::RegisterSerializable s_f1Quant16{Serialize::TableFor<F1Quant16>()};
Serialize::RegisterSerializable s_f1Linear{Serialize::TableFor<F1Linear>()};
Serialize::RegisterSerializable s_f1Cubic{Serialize::TableFor<F1Cubic>()};

// The limit itself passes, and a NaN on either side never does. The tolerance is fetched on every
// call, so a change to it affects later comparisons.
bool Within(float a, float b) { return std::fabs(a - b) <= CompressionTolerance(); }

}  // namespace

namespace {

// Whether `value` may stand in a channel; fails `in` otherwise.
bool AcceptValue(::Serialize::In& in, const void* channel, const char* className, float value, uint32_t index) {
  // NaN and infinities are refused first, then finite values too large in magnitude.
  if (std::isfinite(value) && std::fabs(value) <= kMaxChannelValue) return true;
  // The offset is the channel's distance in bytes from the image start, so the channel must lie
  // inside the image being read.
  in.Fail("%s at offset %u holds %g as value %u, not a finite number of at most %g", className,
          static_cast<uint32_t>(static_cast<const uint8_t*>(channel) - in.ImageStart()), static_cast<double>(value),
          index, static_cast<double>(kMaxChannelValue));
  return false;
}

}  // namespace

void RequireFiniteValues(::Serialize::In& in, const void* channel, const char* className,
                         const kestrel::be_f32* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // Stopping at the first bad value means one call reports at most one failure.
    if (!AcceptValue(in, channel, className, values[i], i)) return;
  }
}

void RequireFiniteValues(::Serialize::In& in, const void* channel, const char* className,
                         std::initializer_list<float> values) {
  uint32_t index = 0;
  for (float value : values) {
    // The reported index is the position in the caller's list: for F1Cubic, 2 means c.
    if (!AcceptValue(in, channel, className, value, index++)) return;
  }
}

// ---- F1Channel

void F1Channel::Evaluate(const EvaluatorTimestamp& ts, float* out) const {
  const float a = Values()[ts.key0];
  const float b = Values()[ts.key1];
  out[0] = a + ts.fraction * (b - a);
}

float F1Channel::Min() const {
  // An empty channel gives 0 without reading a value; otherwise the first value seeds the search,
  // so an all-positive channel does not report 0.
  float low = n > 0 ? static_cast<float>(Values()[0]) : 0.0f;
  for (uint32_t i = 1; i < n; ++i) low = Values()[i] < low ? static_cast<float>(Values()[i]) : low;
  return low;
}

float F1Channel::Max() const {
  float high = n > 0 ? static_cast<float>(Values()[0]) : 0.0f;
  for (uint32_t i = 1; i < n; ++i) high = Values()[i] > high ? static_cast<float>(Values()[i]) : high;
  return high;
}

// Being within tolerance does not carry over from pair to pair: at 0.01, values 0 and 0.008 match,
// as do 0.008 and 0.016, but 0 and 0.016 do not.
bool F1Channel::operator==(const F1Channel& other) const {
  if (n != other.n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (!Within(Values()[i], other.Values()[i])) return false;
  }
  return true;
}

// ---- F1Constant

bool F1Constant::operator==(const F1Constant& other) const { return Within(value, other.value); }

// ---- F1Quant8 and F1Quant16: offset + step x stored

void F1Quant8::Evaluate(const EvaluatorTimestamp& ts, float* out) const {
  // Both keys are expanded before blending: offset 2, step 0.5 and stored 4 and 6 give 4 and 5, so
  // fraction 0.25 gives 4.25.
  const float a = offset + step * static_cast<float>(Keys()[ts.key0]);
  const float b = offset + step * static_cast<float>(Keys()[ts.key1]);
  out[0] = a + ts.fraction * (b - a);
}

bool F1Quant8::operator==(const F1Quant8& other) const {
  // Offset and step must match exactly, since together they give the stored integers their
  // meaning.
  if (n != other.n || offset != other.offset || step != other.step) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (Keys()[i] != other.Keys()[i]) return false;
  }
  return true;
}

void F1Quant16::Evaluate(const EvaluatorTimestamp& ts, float* out) const {
  // Reading the key as unsigned keeps the upper half of the range positive: 65535 stays 65535.
  const float a = offset + step * static_cast<float>(static_cast<uint16_t>(Keys()[ts.key0]));
  const float b = offset + step * static_cast<float>(static_cast<uint16_t>(Keys()[ts.key1]));
  out[0] = a + ts.fraction * (b - a);
}

bool F1Quant16::operator==(const F1Quant16& other) const {
  if (n != other.n || offset != other.offset || step != other.step) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (Keys()[i] != other.Keys()[i]) return false;
  }
  return true;
}

// ---- Time curves

bool F1Linear::IsConstant() const { return std::fabs(static_cast<float>(slope)) < CompressionTolerance(); }

bool F1Linear::operator==(const F1Linear& other) const {
  // Two lines are furthest apart at an end of an interval, so checking times 0 and 1 covers all
  // times between. Comparing slopes alone would miss errors that add up: 0.01 in the offset and
  // 0.01 in the slope make 0.02 at time 1.
  return Within(offset, other.offset) && Within(offset + slope, other.offset + other.slope);
}

bool F1Cubic::IsConstant() const {
  const float tolerance = CompressionTolerance();
  // d is not tested, as it only shifts the curve. With the other three each under the tolerance,
  // the value moves by less than three tolerances between times 0 and 1.
  return std::fabs(static_cast<float>(a)) < tolerance && std::fabs(static_cast<float>(b)) < tolerance &&
         std::fabs(static_cast<float>(c)) < tolerance;
}

bool F1Cubic::operator==(const F1Cubic& other) const {
  // Each coefficient is compared on its own, so curves that count as equal can still differ by up
  // to four tolerances at time 1.
  return Within(a, other.a) && Within(b, other.b) && Within(c, other.c) && Within(d, other.d);
}

}  // namespace ORVO::Character
