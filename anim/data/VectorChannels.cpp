/*
 * Supplies positions to clip playback, either from three separately encoded scalar channels or
 * from one stored constant. Both kinds register with the serialiser during static initialisation.
 */
#include "anim/data/VectorChannels.h"

#include <cmath>

#include "core/IRegisterSerializable.h"

namespace ORVO::Character {

constinit const EvaluatorTable F3Channel::kTable = MakeEvaluatorTable<F3Channel>();
constinit const EvaluatorTable F3Constant::kTable = MakeEvaluatorTable<F3Constant>();

namespace {

Serialize::RegisterSerializable s_f3Channel{Serialize::TableFor<F3Channel>()};
Serialize::RegisterSerializable s_f3Constant{Serialize::TableFor<F3Constant>()};

}  // namespace

void F3Channel::Serialize(::Serialize::In& in) {
  for (int axis = 0; axis < 3 && in; ++axis) {
    if (!(in >> axes[axis])) return;
    if (!axes[axis]) in.Fail("vector channel at offset %u has no %c channel",
                             static_cast<uint32_t>(reinterpret_cast<uint8_t*>(this) - in.ImageStart()), "xyz"[axis]);
  }
}

// The shortest axis decides: with 5, 5 and 3 keys, 3 is accepted and 4 refused. The axes are
// followed unchecked, so Serialize must have succeeded first.
bool F3Channel::HoldsKeys(uint32_t keys) const {
  for (const auto& axis : axes) {
    if (!axis->base.HoldsKeys(keys)) return false;
  }
  return true;
}

void F3Channel::Evaluate(const EvaluatorTimestamp& ts, float* out) const {
  axes[0]->base.Evaluate(ts, &out[0]);
  axes[1]->base.Evaluate(ts, &out[1]);
  axes[2]->base.Evaluate(ts, &out[2]);
  out[3] = 1.0f;
}

// Each axis is compared separately. Equality does not chain: with a tolerance of 0.1, 0 matches
// 0.08 and 0.08 matches 0.16, but 0 does not match 0.16.
bool F3Constant::operator==(const F3Constant& other) const {
  const float tolerance = CompressionTolerance();
  return std::fabs(x - other.x) <= tolerance && std::fabs(y - other.y) <= tolerance &&
         std::fabs(z - other.z) <= tolerance;
}

}  // namespace ORVO::Character
