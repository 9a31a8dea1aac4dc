#pragma once
// The collision filter the level's physics world installs: the group matrix and the
// ray kinds' masks over the game's collision groups (scene/CollisionGroups.h).

#include <cstdint>

#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"

// Row = group b; group a collides with b when bit (0x80000000 >> (a - 1)) is set.
extern const uint32_t gs_CollisionMasks[kNumCollisionGroups];
// Row = group: the surface flags a surface-flag id must stay within to touch it.
extern const uint32_t gs_SurfaceFlags[kNumCollisionGroups];
// Row = ray kind - 1: the groups and surface flags the ray meets.
struct SRaycastCollisionMask {
  uint32_t groups;
  uint32_t surfaceFlags;
};
extern const SRaycastCollisionMask gs_RaycastCollisionMasks[kNumRayKinds];

class PrivateCollisionGroupFilter : public kestrel::physics::CollisionFilter {
 public:
  // The group rules for two ids. Rows outside the matrix answer false.
  static bool isCollisionEnabled(uint32_t a, uint32_t b);
  // A ray of the kind (1 to 8) against id b; other kinds answer false.
  static bool isRaycastCollisionEnabled(uint32_t kind, uint32_t b);

  bool IsCollisionEnabled(uint32_t a, uint32_t b) const override { return isCollisionEnabled(a, b); }
  // A world ray, or a ray against a list-shape child: a switched-off filter hits all.
  bool IsRayCollisionEnabled(const kestrel::physics::WorldRayCastInput& ray, uint32_t b) const override;
};

namespace CollisionGroupFilter {
// The filter the physics world installs. It has no state, so one serves every world.
const PrivateCollisionGroupFilter* CreateCollisionFilter();
// The counter of collision system groups (the tags above): each body system whose
// bodies must not collide with each other (a ragdoll) takes the next with
// TakeSystemGroup. Counting starts at 1, as tag 0 is no tag; with bit 15 set the
// count starts again from 0.
extern uint16_t m_FilterCount;
uint32_t TakeSystemGroup();
}  // namespace CollisionGroupFilter
