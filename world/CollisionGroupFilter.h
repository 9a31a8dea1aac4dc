#pragma once
// Collision groups: which bodies, phantoms and rays touch. Every body, phantom, ray
// and scene node carries a 32-bit collision id:
//   bits 0-15   group: 0 collides with everything, 255 with nothing, 1-31 use the
//               group matrix;
//   bits 16-30  tag: two ids with the same non-zero tag never collide;
//   bit 31      surface-flag form: bits 0-2 and 4-6 (0x77) are surface flags instead
//               of a group.
// A ray's filter info with bit 0x4000 names a ray kind (1 to 8) instead.

#include <cstdint>

#include "platform/physics/Physics.h"

enum EClsnId : uint32_t {
  CLSN_ID_ANY = 0,
  CLSN_ID_WORLD = 1,
  CLSN_ID_HEARING_VOLUME = 8,
  CLSN_ID_PLAYER_ONLY = 16,
  CLSN_ID_ENVIRONMENT_ONLY = 19,
  CLSN_ID_NONE = 255,
};

constexpr uint32_t kClsnTagMask = 0x7FFF0000u;
constexpr uint32_t kClsnSurfaceForm = 0x80000000u;
constexpr uint32_t kClsnSurfaceFlags = 0x77u;
constexpr uint32_t kClsnRayKind = 0x4000u;
constexpr int kNumCollisionGroups = 32;
constexpr int kNumRayKinds = 8;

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
