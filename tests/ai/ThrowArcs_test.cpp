// Grenade arcs: the launch angle, speed and direction for a bounce throw (landing at
// nine tenths of the way, at the target's feet) and a direct throw, the higher angle
// from a cover rig, no arc for a target too steep above or straight overhead, and the
// arc's check against the level: the flight and the roll toward the feet apart.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/agent/WeaponController.h"
#include "scene/CollisionGroups.h"
#include "tests/objects/FixedBox.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace throw_arcs_test {
namespace {

using AI::Weapon::kBounceThrow;
using AI::Weapon::kDirectThrow;
using Info = WeaponController::ThrowInfo;

TEST(ThrowArcs, TheAngleIndexAndLaunchSpeedFollowTheTargetsPlace) {
  struct Case {
    AI::Weapon::THROW_DISTANCE kind;
    CVector3 to;
    bool fromCover;
    int angleIndex;
    float speed;  // m/s; unused without an arc
  };
  const Case cases[] = {
      {kBounceThrow, {10, 0, 0}, false, 0, 9.714f},   // level ground: 22.5 degrees
      {kBounceThrow, {10, 0, 0}, true, 1, 8.822f},    // from cover the lowest arc is 45
      {kDirectThrow, {10, 0, 12}, false, 2, 16.600f},  // about 50 degrees up: 67.5
      {kDirectThrow, {5, 0, 20}, false, 3, 0.0f},      // steeper than 67.5: no arc
      {kDirectThrow, {0, 0, 5}, false, 3, 0.0f},       // straight overhead: no arc
      {kBounceThrow, {0, 0, 0}, false, 3, 0.0f},       // at the thrower's feet
  };
  for (const Case& c : cases) {
    Info info;
    WeaponController::CalcThrowInformation(c.kind, CVector3(0, 0, 0), c.to, c.fromCover, info);
    EXPECT_EQ(info.angleIndex, c.angleIndex) << c.to.x << "," << c.to.z << " cover " << c.fromCover;
    if (c.angleIndex == WeaponController::kNoThrowArc) continue;
    EXPECT_NEAR(info.speed, c.speed, 0.001f) << c.to.x << "," << c.to.z;
    // The launch direction: unit length, raised by the table's angle.
    EXPECT_NEAR(info.direction.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(std::asin(info.direction.z), WeaponController::afAngleInRadians[c.angleIndex], 1e-5f);
    EXPECT_TRUE(std::isfinite(info.speed));
  }
}

TEST(ThrowArcs, ABounceLandsShortAtTheFeetADirectThrowAtThePoint) {
  Info bounce, direct;
  WeaponController::CalcThrowInformation(kBounceThrow, CVector3(1, 2, 3), CVector3(1, 12, 3), false, bounce);
  EXPECT_NEAR(bounce.landing.x, 1.0f, 1e-5f);
  EXPECT_NEAR(bounce.landing.y, 11.0f, 1e-5f);  // 9 m of the 10
  EXPECT_NEAR(bounce.landing.z, 3.0f - 1.2f, 1e-5f);
  // The apex of the bounce comes after about 0.379 s.
  EXPECT_NEAR(-bounce.speed * WeaponController::afSin[bounce.angleIndex] / WeaponController::fTrueGravity, 0.379f,
              0.001f);
  WeaponController::CalcThrowInformation(kDirectThrow, CVector3(1, 2, 3), CVector3(1, 12, 3), false, direct);
  EXPECT_NEAR(direct.landing.y, 12.0f, 1e-5f);
  EXPECT_NEAR(direct.landing.z, 3.0f, 1e-5f);
}

// A level of fixed walls for the time of one check.
class WallWorld {
 public:
  WallWorld() { EXPECT_TRUE(CreateHavokWorld()); }
  ~WallWorld() {
    for (kestrel::physics::ObjectId body : m_bodies) kestrel::physics::RemoveEntity(body);
    ReleaseHavokWorld();
  }
  void AddWall(const CVector3& position, const CVector3& half) {
    const kestrel::physics::ObjectId body = objects_test::AddFixedBox(position, half, CLSN_ID_WORLD);
    m_bodies.push_back(body);
  }

 private:
  std::vector<kestrel::physics::ObjectId> m_bodies;
};

TEST(ThrowArcChecks, TheFlightAndTheRollAreCheckedApart) {
  struct Case {
    const char* what;
    bool wallInFlight;
    bool wallInRoll;
    int flags;
  };
  for (const Case& c : {Case{"clear", false, false, 0}, Case{"roll blocked", false, true, 2},
                        Case{"flight blocked", true, false, 1}, Case{"both", true, true, 3}}) {
    WallWorld world;
    // The bounce at 10 m lands at 9 m, 1.2 below, and rolls on to 9.3 m.
    if (c.wallInFlight) world.AddWall({1.2f, 0, 0}, {0.05f, 1, 3});
    if (c.wallInRoll) world.AddWall({9.15f, 0, -1.2f}, {0.05f, 1, 0.5f});
    const WeaponController weapons;
    Info info;
    WeaponController::CalcThrowInformation(kBounceThrow, CVector3(0, 0, 0), CVector3(10, 0, 0), false, info);
    ASSERT_EQ(info.angleIndex, 0);
    EXPECT_EQ(weapons.CheckClearThrow2(kBounceThrow, CVector3(0, 0, 0), CVector3(10, 0, 0), info), c.flags) << c.what;
  }
}

}  // namespace
}  // namespace throw_arcs_test
