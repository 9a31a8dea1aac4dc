#pragma once
// Scalar clip channels (one float a key): the raw keys, a constant, 8- and 16-bit
// quantised keys, and two time curves that read no key. Layouts after the class word
// (n: the key count), with the serialised sizes (SizeOf) that images are laid out by:
//   F1Channel   4: u16 n, 6: u16 padding, 8: n x f32              4n + 8
//   F1Constant  4: f32 value                                     8
//   F1Quant8    4: f32 offset, 8: f32 step, 12: u16 n, 14: n x u8 n + 15 (one byte more
//               than the fields use)
//   F1Quant16   4: f32 offset, 8: f32 step, 12: u16 n, 14: n x u16 2n + 14
//   F1Linear    4: f32 base, 8: f32 slope                        12
//   F1Cubic     4: f32 a, 8: b, 12: c, 16: d                     20
// Keyed channels give A + f (B - A) for keys key0 (A) and key1 (B) at fraction f;
// F1Linear gives base + slope t and F1Cubic ((a t + b) t + c) t + d at time t.

#include <cstdint>

#include "anim/data/Evaluator.h"
#include "core/BigEndian.h"

namespace ORVO::Character {

struct F1Channel {
  ScalarEvaluator base;
  kestrel::be_u16 n;
  kestrel::be_u16 padding;

  static constexpr char kClassName[] = "ORVO::Character::F1Channel";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In& in) { RequireFiniteValues(in, this, kClassName, Values(), n); }
  static constexpr uint32_t Bytes(uint32_t keys) { return 4 * keys + 8; }
  uint32_t SizeOf() const { return Bytes(n); }
  kestrel::be_f32* Values() { return reinterpret_cast<kestrel::be_f32*>(this + 1); }
  const kestrel::be_f32* Values() const { return reinterpret_cast<const kestrel::be_f32*>(this + 1); }
  float Min() const;
  float Max() const;
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const;
  Evaluator* Optimize();
  bool operator==(const F1Channel& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  // A raw channel of n keys from the general heap, values 0.
  static F1Channel* Make(uint32_t keys);
};
static_assert(sizeof(F1Channel) == 8);

struct F1Constant {
  ScalarEvaluator base;
  kestrel::be_f32 value;

  static constexpr char kClassName[] = "ORVO::Character::F1Constant";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In& in) { RequireFiniteValues(in, this, kClassName, {value}); }
  void Evaluate(const EvaluatorTimestamp&, float* out) const { out[0] = value; }
  bool IsConstant() const { return true; }
  bool operator==(const F1Constant& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  // A constant when the values span at most the tolerance: their midpoint.
  static F1Constant* Create(const F1Channel* channel);
};
static_assert(sizeof(F1Constant) == 8);

struct F1Quant8 {
  ScalarEvaluator base;
  kestrel::be_f32 offset;
  kestrel::be_f32 step;
  kestrel::be_u16 n;

  static constexpr char kClassName[] = "ORVO::Character::F1Quant8";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In& in) { RequireFiniteValues(in, this, kClassName, {offset, step}); }
  static constexpr uint32_t Bytes(uint32_t keys) { return keys + 15; }
  uint32_t SizeOf() const { return Bytes(n); }
  uint8_t* Keys() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* Keys() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const;
  bool operator==(const F1Quant8& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  static F1Quant8* Create(const F1Channel* channel);
};
static_assert(sizeof(F1Quant8) == 14);

struct F1Quant16 {
  ScalarEvaluator base;
  kestrel::be_f32 offset;
  kestrel::be_f32 step;
  kestrel::be_u16 n;

  static constexpr char kClassName[] = "ORVO::Character::F1Quant16";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In& in) { RequireFiniteValues(in, this, kClassName, {offset, step}); }
  static constexpr uint32_t Bytes(uint32_t keys) { return 2 * keys + 14; }
  uint32_t SizeOf() const { return Bytes(n); }
  kestrel::be_u16* Keys() { return reinterpret_cast<kestrel::be_u16*>(this + 1); }
  const kestrel::be_u16* Keys() const { return reinterpret_cast<const kestrel::be_u16*>(this + 1); }
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const;
  bool operator==(const F1Quant16& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  static F1Quant16* Create(const F1Channel* channel);
};
static_assert(sizeof(F1Quant16) == 14);

struct F1Linear {
  ScalarEvaluator base;
  kestrel::be_f32 offset;  // the base value
  kestrel::be_f32 slope;

  static constexpr char kClassName[] = "ORVO::Character::F1Linear";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In& in) { RequireFiniteValues(in, this, kClassName, {offset, slope}); }
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const { out[0] = offset + slope * ts.time; }
  bool IsConstant() const;
  bool operator==(const F1Linear& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  // The line through the first value with slope last - first, when every key of the
  // current key list (KeyList::GetCurrent) lies within the tolerance of it.
  static F1Linear* Create(const F1Channel* channel);
};
static_assert(sizeof(F1Linear) == 12);

struct F1Cubic {
  ScalarEvaluator base;
  kestrel::be_f32 a;
  kestrel::be_f32 b;
  kestrel::be_f32 c;
  kestrel::be_f32 d;

  static constexpr char kClassName[] = "ORVO::Character::F1Cubic";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In& in) { RequireFiniteValues(in, this, kClassName, {a, b, c, d}); }
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const {
    const float t = ts.time;
    out[0] = ((a * t + b) * t + c) * t + d;
  }
  bool IsConstant() const;
  bool operator==(const F1Cubic& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
};
static_assert(sizeof(F1Cubic) == 20);

// The alternate quantisation step for `levels` (255 or 65535) over the values: the
// smallest spacing of the spacings between sorted values (or of the values), at least
// (max - min) / levels.
float AlternateQuantizationStep(const F1Channel& channel, float levels);

}  // namespace ORVO::Character
