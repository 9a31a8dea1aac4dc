// A mounted-gun burst swings only within the gun's traverse: the target seen from the
// gun within its side limits (60 degrees each way of the rig's heading by default,
// strict) and its upper and lower limits (40 degrees); without a mounted-gun rig
// nothing can be attacked.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/agent/FireController.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/agent/SoldierAI.h"
#include "core/MathFun.h"
#include "tests/ai/PointFixture.h"
#include "tests/ai/StandingTarget.h"
#include "tests/ai/TargetFixture.h"

namespace mounted_gun_traverse_test {
namespace {

const std::vector<std::string> kGun = {
    "rigdefinition MountedGun type=MMG radius=1.5 protocols=mounted-gun", "rigentry MountedGun 0,-1,0",
    "rigexit MountedGun 0,-1.2,0", "mmgdefinition MG42 rig=MountedGun player-gun=Gun enemy-gun=Gun"};

class MountedGunTraverse : public navtest::PointFixture {};

TEST_F(MountedGunTraverse, TheTargetMustLieWithinTheGunsLimits) {
  // A gun at (10, 12) facing +y with the default limits.
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1 0x7140E6F5=int:1"});
  AI::RuntimeRig::MMGPoint* gun = Mmg("Gun");
  ASSERT_NE(gun, nullptr);
  ASSERT_FLOAT_EQ(gun->GetHorizontalLimit(true), 60.0f);
  ASSERT_NE(gun->GetRig(), nullptr);
  CVector3 pivot;
  gun->GetRig()->GetPosition(pivot);
  SoldierAI agent;
  FireController fire;
  fire.Init(&agent);
  aitest::StandingTarget target({0, 0, 0});
  EXPECT_FALSE(fire.CanAttackPosition(&target)) << "no mounted-gun rig";
  fire.SetFiringMMG(gun->GetRig());
  struct Case {
    float sideDegrees;  // counter-clockwise from the rig's front
    float upDegrees;
    bool inside;
  };
  for (const Case& c : {Case{0, 0, true}, Case{59, 0, true}, Case{61, 0, false}, Case{-59, 0, true},
                        Case{-61, 0, false}, Case{0, 39, true}, Case{0, 41, false}, Case{0, -39, true},
                        Case{0, -41, false}, Case{180, 0, false}}) {
    const float side = kestrel::core::DegreesToRadians(c.sideDegrees);
    const float up = kestrel::core::DegreesToRadians(c.upDegrees);
    target.MoveTo(pivot + CVector3(-std::sin(side) * std::cos(up), std::cos(side) * std::cos(up), std::sin(up)) * 10.0f);
    EXPECT_EQ(fire.CanAttackPosition(&target), c.inside) << c.sideDegrees << " " << c.upDegrees;
  }
  fire.SetFiringMMG(nullptr);
}

// A soldier holding a mounted gun's rig targets only what the gun can swing onto: a
// gun without its gun model (this level places none) swings onto nothing, so the
// enemy he would take away from the gun is left alone.
TEST_F(MountedGunTraverse, AGunnerTargetsOnlyWhatHisGunCanSwingOnto) {
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1 0x7140E6F5=int:1"});
  AI::RuntimeRig::MMGPoint* gun = Mmg("Gun");
  ASSERT_NE(gun, nullptr);
  ASSERT_EQ(gun->GetWeaponModel(), nullptr);
  target_test::Marker gunner({10, 11, 0}, TargetableObject::kAxis);
  target_test::Marker ahead({10, 30, 0}, TargetableObject::kAllied);
  SoldierAI agent;
  TargetingSystem targeting;
  targeting.Init(TargetableObject::kAxis, 50.0f, &gunner, &agent);
  targeting.Update(1.0f);
  EXPECT_EQ(targeting.ComputeBestTarget(), &ahead) << "away from the gun";
  agent.GetRigController().SetRig(gun->GetRig());
  targeting.Reset();
  targeting.Update(1.0f);
  EXPECT_EQ(targeting.ComputeBestTarget(), nullptr);
  agent.GetRigController().SetRig(nullptr);
}

}  // namespace
}  // namespace mounted_gun_traverse_test
