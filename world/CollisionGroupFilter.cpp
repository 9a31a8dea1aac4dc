/*
 * Decides which collision ids meet, for pairs of bodies and for rays, from constant tables. An id
 * holds either a group number in its low 16 bits or, in surface form, a set of surface flags.
 * Groups are looked up in bit rows, surfaces against the flags a group or ray kind allows. Ray
 * queries go to the ray table or to the body rules, depending on a bit in the ray's filter info.
 */
#include "world/CollisionGroupFilter.h"

const uint32_t gs_CollisionMasks[kNumCollisionGroups] = {
    0xFFFFFFFF, 0x7EFA3E02, 0xFCD3135E, 0xC2B2025E, 0xC4964D2C, 0xC50284AE, 0xD812025E, 0xA11604AC,
    0x0A000000, 0xF016552C, 0xC00294AE, 0xA01614AC, 0xF6B20646, 0x80000644, 0x12A01002, 0xFEF21646,
    0x40000002, 0x08401002, 0x10801000, 0x80000000, 0xC0E6C9AE, 0x90001000, 0x9AFA0644, 0xE41A0646,
    0x50801002, 0x0A601000, 0x641A0646, 0x1AE01000, 0x64000002, 0x7EE01002, 0x7EFA1646, 0xEC57935E,
};

const uint32_t gs_SurfaceFlags[kNumCollisionGroups] = {
    0xFFFFFFFF, 0x00, 0x55, 0x35, 0x76, 0x76, 0x35, 0x76, 0x00, 0x76, 0x00, 0x00, 0x00, 0x77, 0x77, 0x77,
    0x00,       0x00, 0x00, 0x15, 0x77, 0x76, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x55,
};

const SRaycastCollisionMask gs_RaycastCollisionMasks[kNumRayKinds] = {
    {0x80000000, 0x73}, {0x80000000, 0x77}, {0x80000000, 0x76}, {0x8006C00C, 0x73},
    {0x80000000, 0x73}, {0x80000000, 0x76}, {0x40020000, 0x40}, {0xC0000000, 0x73},
};

namespace {

constexpr uint32_t kGroupMask = 0xFFFFu;

// Group 1 is the top bit and group 32 the lowest: row 0x7EFA3E02 refuses group 1 and accepts group
// 2. Group 0 and numbers above 32 give false, which also keeps the shift in range.
bool GroupBit(uint32_t row, uint32_t group) {
  return group >= 1 && group <= 32 && (row & (0x80000000u >> (group - 1))) != 0;
}

// One flag outside the allowed set is enough to refuse; a surface with no flags passes.
bool FlagsWithin(uint32_t flags, uint32_t allowed) { return (flags & kClsnSurfaceFlags & ~allowed) == 0; }

}  // namespace

bool PrivateCollisionGroupFilter::isCollisionEnabled(uint32_t a, uint32_t b) {
  // Ids sharing a nonzero tag never meet, whatever their groups; this comes before the group 0
  // rule that would accept them.
  if ((a & kClsnTagMask) != 0 && (a & kClsnTagMask) == (b & kClsnTagMask)) return false;
  if (a == CLSN_ID_NONE || b == CLSN_ID_NONE) return false;
  const bool surfaceA = (a & kClsnSurfaceForm) != 0;
  const bool surfaceB = (b & kClsnSurfaceForm) != 0;
  if (surfaceA && surfaceB) return false;
  if (surfaceA || surfaceB) {
    const uint32_t surface = surfaceA ? a : b;
    const uint32_t group = (surfaceA ? b : a) & kGroupMask;
    return group < kNumCollisionGroups && FlagsWithin(surface, gs_SurfaceFlags[group]);
  }
  const uint32_t groupA = a & kGroupMask;
  const uint32_t groupB = b & kGroupMask;
  // Group 0 meets every group, even one beyond the matrix, so this test has to precede the range
  // check.
  if (groupA == 0 || groupB == 0) return true;
  // The row is group b's; a row beyond the matrix has no answer but false.
  if (groupB >= kNumCollisionGroups) return false;
  return GroupBit(gs_CollisionMasks[groupB], groupA);
}

// Kinds count from 1, so kind 4 reads entry 3, whose row 0x8006C00C accepts groups 1, 14, 15, 17,
// 18, 29 and 30.
bool PrivateCollisionGroupFilter::isRaycastCollisionEnabled(uint32_t kind, uint32_t b) {
  if (kind < 1 || kind > kNumRayKinds) return false;
  const SRaycastCollisionMask& mask = gs_RaycastCollisionMasks[kind - 1];
  // The top bit is kept so that CLSN_ID_NONE can still be recognised after masking.
  const uint32_t group = b & 0x8000FFFFu;
  if (group == CLSN_ID_NONE) return false;
  if (group == 0) return true;
  if ((b & kClsnSurfaceForm) != 0) return FlagsWithin(b, mask.surfaceFlags);
  return GroupBit(mask.groups, group);
}

bool PrivateCollisionGroupFilter::IsRayCollisionEnabled(const kestrel::physics::WorldRayCastInput& ray,
                                                        uint32_t b) const {
  if (!ray.enableShapeCollectionFilter) return true;
  if ((ray.filterInfo & kClsnRayKind) != 0) return isRaycastCollisionEnabled(ray.filterInfo & ~kClsnRayKind, b);
  return isCollisionEnabled(ray.filterInfo, b);
}

namespace CollisionGroupFilter {

uint16_t m_FilterCount = 1;

uint32_t TakeSystemGroup() {
  // Hands out 1 to 0x7FFF, then 0 once, then starts again at 1, so numbers repeat after a full
  // round.
  const uint32_t group = (m_FilterCount & 0x8000u) != 0 ? 0u : m_FilterCount;
  m_FilterCount = static_cast<uint16_t>(group + 1);
  return group;
}

const PrivateCollisionGroupFilter* CreateCollisionFilter() {
  static const PrivateCollisionGroupFilter filter;
  return &filter;
}

}  // namespace CollisionGroupFilter
