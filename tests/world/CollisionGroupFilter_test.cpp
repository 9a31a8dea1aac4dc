// The collision-group filter and the surface types.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "world/CSurfaceType.h"
#include "world/CollisionGroupFilter.h"

namespace {

using Filter = PrivateCollisionGroupFilter;

// The groups each row lists as colliding, as the design table gives them.
const std::vector<std::vector<int>> kRowGroups = {
    {},
    {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15, 19, 20, 21, 22, 23, 31},
    {1, 2, 3, 4, 5, 6, 9, 10, 12, 15, 16, 20, 23, 24, 26, 28, 29, 30, 31},
    {1, 2, 7, 9, 11, 12, 15, 23, 26, 28, 29, 30, 31},
    {1, 2, 6, 9, 12, 14, 15, 18, 21, 22, 24, 27, 29, 30},
    {1, 2, 6, 8, 15, 17, 22, 25, 27, 29, 30, 31},
    {1, 2, 4, 5, 12, 15, 23, 26, 28, 29, 30, 31},
    {1, 3, 8, 12, 14, 15, 22, 25, 27, 29, 30},
    {5, 7},
    {1, 2, 3, 4, 12, 14, 15, 18, 20, 22, 24, 27, 29, 30},
    {1, 2, 15, 17, 20, 22, 25, 27, 29, 30, 31},
    {1, 3, 12, 14, 15, 20, 22, 25, 27, 29, 30},
    {1, 2, 3, 4, 6, 7, 9, 11, 12, 15, 22, 23, 26, 30, 31},
    {1, 22, 23, 26, 30},
    {4, 7, 9, 11, 20, 31},
    {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 15, 20, 22, 23, 26, 30, 31},
    {2, 31},
    {5, 10, 20, 31},
    {4, 9, 20},
    {1},
    {1, 2, 9, 10, 11, 14, 15, 17, 18, 21, 24, 25, 27, 29, 30, 31},
    {1, 4, 20},
    {1, 4, 5, 7, 9, 10, 11, 12, 13, 15, 22, 23, 26, 30},
    {1, 2, 3, 6, 12, 13, 15, 22, 23, 26, 30, 31},
    {2, 4, 9, 20, 31},
    {5, 7, 10, 11, 20},
    {2, 3, 6, 12, 13, 15, 22, 23, 26, 30, 31},
    {4, 5, 7, 9, 10, 11, 20},
    {2, 3, 6, 31},
    {2, 3, 4, 5, 6, 7, 9, 10, 11, 20, 31},
    {2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15, 20, 22, 23, 26, 30, 31},
    {1, 2, 3, 5, 6, 10, 12, 14, 15, 16, 17, 20, 23, 24, 26, 28, 29, 30, 31},
};

// The second argument picks the row and the first is looked up in it. Groups start at 1 because
// group 0 follows the tag rule tested below. Symmetry is checked on its own since callers may pass
// a pair in either order.
TEST(CollisionGroups, TheMatrixRowsMatchTheirGroupsAndAreSymmetric) {
  for (uint32_t b = 1; b < 32; ++b) {
    for (uint32_t a = 1; a < 32; ++a) {
      const bool listed = std::find(kRowGroups[b].begin(), kRowGroups[b].end(), static_cast<int>(a)) !=
                          kRowGroups[b].end();
      EXPECT_EQ(Filter::isCollisionEnabled(a, b), listed) << a << " against row " << b;
      EXPECT_EQ(Filter::isCollisionEnabled(a, b), Filter::isCollisionEnabled(b, a)) << a << ", " << b;
    }
  }
}

TEST(CollisionGroups, TagsNoneGroupZeroAndSurfaceForms) {
  struct Case {
    uint32_t a, b;
    bool collides;
  };
  // With the top bit set, the low bits are surface flags, and a pair collides when they all lie
  // within the flags of the other side's group. For group 3 these are 0x35: flags 0x35 fit, while
  // 0x76 has 0x42 left over and is refused. Flags 0 fit any group, even group 1 with none. For
  // group 0 the upper 16 bits are a tag, and equal tags do not collide. A group of 40 must give no
  // collision from either side instead of an index past the table.
  const Case cases[] = {
      {0x00010000, 0x00010000, false},  // group 0, same tag
      {0x00010000, 0x00020000, true},   // group 0, different tags
      {0, 255, false},
      {0x80000000, 1, true},            // surface flags 0 against group 1 (flags 0x00)
      {0x80000001, 1, false},
      {0x80000076, 3, false},           // 0x76 is not within 0x35
      {0x80000035, 3, true},
      {0x80000001, 0x80000001, false},  // both surface forms
      {0x80000001, 40, false},          // a group beyond the table
      {1, 40, false},                   // a row beyond the table
      {40, 1, false},
  };
  // Hex output lets a failing pair be read in the same form as the table above.
  for (const Case& c : cases) EXPECT_EQ(Filter::isCollisionEnabled(c.a, c.b), c.collides) << std::hex << c.a << " " << c.b;
}

// What the game's named groups are for, read off the matrix: each side's fire meets the
// other sides' hit shapes and not its own; corpses and ground rays meet the world only;
// what is the player's only meets the player.
TEST(CollisionGroups, TheNamedGroupsMeetWhatTheirNamesSay) {
  struct Case {
    uint32_t a, b;
    bool collides;
  };
  // Each pair stands in one order, since the matrix test already covers the swap for groups 1 to
  // 31. Most refusals are paired with a case that collides, so a filter that answers the same for
  // everything fails here.
  const Case cases[] = {
      {CLSN_ID_AXIS_BULLET, CLSN_ID_ALLIED_HIT_SHAPES, true},
      {CLSN_ID_AXIS_BULLET, CLSN_ID_AXIS_HIT_SHAPES, false},
      {CLSN_ID_ALLIED_BULLET, CLSN_ID_AXIS_HIT_SHAPES, true},
      {CLSN_ID_ALLIED_BULLET, CLSN_ID_ALLIED_HIT_SHAPES, false},
      {CLSN_ID_PLAYER_BULLET, CLSN_ID_AXIS_HIT_SHAPES, true},
      {CLSN_ID_PLAYER_BULLET, CLSN_ID_HIT_SHAPES, true},
      {CLSN_ID_PLAYER_THROWN, CLSN_ID_AXIS_HIT_SHAPES, true},
      {CLSN_ID_AXIS_BULLET, CLSN_ID_AXIS_TARGET, false},
      {CLSN_ID_ALLIED_BULLET, CLSN_ID_AXIS_TARGET, true},
      {CLSN_ID_AXIS_BULLET, CLSN_ID_COMMON_TARGET, true},
      {CLSN_ID_ENVIRONMENT_ONLY, CLSN_ID_WORLD, true},
      {CLSN_ID_ENVIRONMENT_ONLY, CLSN_ID_PLAYER, false},
      {CLSN_ID_PLAYER_ONLY, CLSN_ID_PLAYER, true},
      {CLSN_ID_PLAYER_ONLY, CLSN_ID_AXIS_CHARACTER, false},
      {CLSN_ID_EXPLOSION, CLSN_ID_AXIS_HIT_SHAPES, true},
      {CLSN_ID_HEARING_VOLUME, CLSN_ID_AXIS_BULLET, true},
      {CLSN_ID_NONE, CLSN_ID_WORLD, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Filter::isCollisionEnabled(c.a, c.b), c.collides) << c.a << " " << c.b;
}

// The first argument is a ray kind, not a group, so the matrix does not apply: kind 3 refuses
// group 2, though the matrix lets groups 3 and 2 collide. Surface flags 0x76 pass for kind 3 and
// 0x77 does not, so the extra bit 0 alone blocks the ray. Kinds 0 and 9 match nothing here, and
// 255 is refused.
TEST(CollisionGroups, RayKindsAndTheFilterSwitch) {
  EXPECT_TRUE(Filter::isRaycastCollisionEnabled(3, 1));
  EXPECT_TRUE(Filter::isRaycastCollisionEnabled(3, 0x80000076));
  EXPECT_FALSE(Filter::isRaycastCollisionEnabled(3, 0x80000077));
  EXPECT_FALSE(Filter::isRaycastCollisionEnabled(3, 2));
  EXPECT_TRUE(Filter::isRaycastCollisionEnabled(7, 15));
  EXPECT_FALSE(Filter::isRaycastCollisionEnabled(0, 1));
  EXPECT_FALSE(Filter::isRaycastCollisionEnabled(9, 1));
  EXPECT_FALSE(Filter::isRaycastCollisionEnabled(1, 255));
  Filter filter;
  kestrel::physics::WorldRayCastInput ray;
  // The 0x4000 bit marks the value as a ray kind, here 3, and sends the test to the ray rules.
  ray.filterInfo = 0x4003;
  EXPECT_TRUE(filter.IsRayCollisionEnabled(ray, 1));
  EXPECT_FALSE(filter.IsRayCollisionEnabled(ray, 255));
  // With the switch off the filter lets everything through, even 255, which it refused just above.
  ray.enableShapeCollectionFilter = false;
  EXPECT_TRUE(filter.IsRayCollisionEnabled(ray, 255));
}

TEST(SurfaceTypes, QueriesAreBoundedAndEffectsCycleThroughTheirSlots) {
  // Flag 0x80 is set on row 0 alone and 0x8 on row 1 alone, so a query that reads the wrong row or
  // bit gives a wrong answer below.
  CDBMaterial table[2] = {};
  table[0].flags = 0x80;
  table[0].soundIndex = 7;
  table[0].decalCrc = 0x1234;
  table[1].flags = 0x8;
  table[1].effectIds[0] = 0xAAAA;
  table[1].effectIds[1] = 0xBBBB;
  CSurfaceType::InitClass(table, 2);
  EXPECT_TRUE(CSurfaceType::IsShootThru(0));
  EXPECT_FALSE(CSurfaceType::IsShootThru(1));
  EXPECT_TRUE(CSurfaceType::IsClimbable(1));
  EXPECT_EQ(CSurfaceType::GetSoundIndex(0), 7);
  EXPECT_EQ(CSurfaceType::GetDecalCRC(0), 0x1234u);
  // Index 2 is the first one past the two rows and must give the default, not memory behind the
  // table.
  EXPECT_EQ(CSurfaceType::GetSoundIndex(2), 0);  // beyond the table
  EXPECT_FALSE(CSurfaceType::IsClimbable(65535));
  // Two shuffled picks cover both filled slots before a new shuffle; asking for
  // another material first starts a fresh cycle.
  CSurfaceType::GetParticleCRC(0, 0);
  // The order of the two picks is random, so the test asks that they differ and come from the
  // filled slots, never which comes first. The empty slots of the row must not be picked.
  const uint32_t a = CSurfaceType::GetParticleCRC(1, 0);
  const uint32_t b = CSurfaceType::GetParticleCRC(1, 0);
  EXPECT_NE(a, b);
  EXPECT_TRUE((a == 0xAAAA || a == 0xBBBB) && (b == 0xAAAA || b == 0xBBBB));
  // The table is a local array, so the class must let go of it before the test returns. Queries
  // without a table then answer false or 0.
  CSurfaceType::InitClass(nullptr, 0);
  EXPECT_FALSE(CSurfaceType::IsShootThru(0));
  EXPECT_EQ(CSurfaceType::GetParticleCRC(1, 0), 0u);
}

}  // namespace
