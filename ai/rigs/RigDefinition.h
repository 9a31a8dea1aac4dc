#pragma once
// What the rig records of a level describe: a rig definition (type, radius, animation
// packages, protocols) with its entry and exit aliases. Loaded by the rig manager
// (ai/rigs/RigManager.h) into arrays sized once per level. Main thread only.

#include <cstdint>

#include "ai/nav/IRigInstance.h"

namespace AI::RuntimeRig {

struct RigDefinition;

// An alias relative to its rig: x is the rig's right axis, y its front, z up.
struct AliasDefinition {
  // Set from the record's boolean (entries only).
  static constexpr uint32_t kRecordFlag = 0x40;

  CQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
  CVector3 position{0.0f, 0.0f, 0.0f};
  uint32_t definitionName = 0;          // as the record names it
  RigDefinition* definition = nullptr;  // once added to it
  uint32_t flags = 0;
  uint32_t poseId = 0;
  uint32_t animationId = 0;

  // The direction flag of an alias at this position (middle centre, high centre,
  // back, left or right), from its place around the rig.
  static uint32_t CalculateAliasDefinitionFlags(const CVector3& position);
};

struct RigDefinition {
  // The player-collision field sets this definition flag.
  static constexpr uint32_t kPlayerCollisionFlag = RigFlags::kPlayerCollision;
  static constexpr int kNumAnimPackages = 3;

  AliasDefinition* entries = nullptr;  // this definition's slice of the entry array
  AliasDefinition* exits = nullptr;
  float radius = 0.0f;
  uint32_t nameId = 0;
  uint32_t flags = 0;  // protocol bits and the player-collision flag
  uint32_t typeId = 0;
  uint32_t animPackages[kNumAnimPackages] = {0, 0, 0};
  uint32_t declaredEntries = 0;
  uint32_t declaredExits = 0;
  uint32_t entriesAdded = 0;
  uint32_t exitsAdded = 0;
  // Slots of the alias arrays this definition's slices hold (its declared counts, or
  // fewer when the arrays the stream announced are smaller).
  uint32_t entryCapacity = 0;
  uint32_t exitCapacity = 0;

  // Aliases a query hands out: those declared and added, at most a query's capacity.
  uint32_t UsableEntries() const;
  uint32_t UsableExits() const;
};

}  // namespace AI::RuntimeRig
