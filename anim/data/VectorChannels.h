#pragma once
// Vector clip channels: a position x, y, z (and 1.0 as a fourth float). Layouts after
// the class word:
//   F3Channel   4, 8, 12: pointers to the x, y and z channels (scalar channels of
//               any codec, evaluated with the same timestamp)                   16
//   F3Constant  4: f32 x, 8: f32 y, 12: f32 z                                  16

#include <cstdint>

#include "anim/data/Evaluator.h"
#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"

namespace ORVO::Character {

struct F3Channel {
  VectorEvaluator base;
  kestrel::ConsolePtr<ScalarEvaluator> axes[3];

  static constexpr char kClassName[] = "ORVO::Character::F3Channel";
  static const EvaluatorTable kTable;
  // Restores the three axis channels; none may be missing.
  void Serialize(::Serialize::In& in);
  bool HoldsKeys(uint32_t keys) const;
  void Evaluate(const EvaluatorTimestamp& ts, float* out) const;
  // A constant when every axis optimises to one; otherwise each axis is replaced by its
  // optimised channel and the channel itself is kept.
  Evaluator* Optimize();
  // Vector channels made of channels are never shared.
  bool operator==(const F3Channel&) const { return false; }
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  static F3Channel* Make();
};
static_assert(sizeof(F3Channel) == 16);

struct F3Constant {
  VectorEvaluator base;
  kestrel::be_f32 x;
  kestrel::be_f32 y;
  kestrel::be_f32 z;

  static constexpr char kClassName[] = "ORVO::Character::F3Constant";
  static const EvaluatorTable kTable;
  void Serialize(::Serialize::In& in) { RequireFiniteValues(in, this, kClassName, {x, y, z}); }
  void Evaluate(const EvaluatorTimestamp&, float* out) const {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 1.0f;
  }
  bool IsConstant() const { return true; }
  bool operator==(const F3Constant& other) const;
  Serialize::Serializable* Substitution() { return SubstituteEvaluator(&base.base); }
  static F3Constant* Create(const F3Channel* channel);
  static F3Constant* Make(float x, float y, float z);
};
static_assert(sizeof(F3Constant) == 16);

}  // namespace ORVO::Character
