#pragma once
// The locomotion package's clip table: the clips the bank registers (anim/
// LocomotionBank.h), in 29 groups in registration order, with each clip's further
// aim-direction variants and the aim directions its start and end require.

#include <cstdint>

#include "anim/LocomotionTypes.h"

namespace LocomotionClipTable {

// An absent aim requirement.
inline constexpr LOCOMOTION::AIM_DIRECTION kNoRequirement = static_cast<LOCOMOTION::AIM_DIRECTION>(-1);

struct Variant {
  LOCOMOTION::AIM_DIRECTION aim;
  uint32_t id;
};

struct VariantList {
  int count;
  Variant entries[7];
};

// Clip i of a group: for linear turns (left, quarter), (right, quarter), (left, half),
// (right, half); for pivot turns left then right, both quarter; for steps the step
// type firstStep + i.
struct Group {
  LOCOMOTION::LOCOMOTION_TYPE type;
  LOCOMOTION::MOTION_SPEED speed;
  LOCOMOTION::CORE_POSE pose;
  LOCOMOTION::STEP_TYPE firstStep;
  int count;
  uint32_t ids[4];
  VariantList variants[4];
  LOCOMOTION::AIM_DIRECTION startAim;
  LOCOMOTION::AIM_DIRECTION endAim;
};

inline constexpr int kGroups = 29;
inline constexpr int kClips = 68;
extern const Group kTable[kGroups];

}  // namespace LocomotionClipTable
