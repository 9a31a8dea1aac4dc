// The mounted-gun tactic and its tracking: the gun animation's blend values (the side
// angle over 60 degrees, the height angle over 40, each held within 0.98 of the full
// blend), the gun's traverse asked through the rig (strict at the limits, nothing
// without a gun point), a limit outside 0 to 180 degrees refused with a message, the
// gun reloaded first when its clip is empty, a burst starting the burst clock and none
// once a burst has lasted 2 seconds, and the tactic's place in the registry.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "ai/agent/CMMGTrackingAction.h"
#include "ai/agent/FireActions.h"
#include "ai/agent/FireController.h"
#include "ai/tactics/TacticRegistration.h"
#include "ai/agent/TimerController.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/tactics/MMGTactic.h"
#include "ai/agent/TacticManager.h"
#include "core/MathFun.h"
#include "tests/ai/PointFixture.h"
#include "tests/ai/WeaponFixture.h"

namespace mmg_tactic_test {
namespace {

using AI::MMGTactic;

TEST(MountedGunTracking, TheBlendFollowsTheTargetAndNeverReachesTheFullBlend) {
  struct Case {
    const char* what;
    CVector3 aim;  // from a rig at (0, 0, 0) facing +y; the pivot is 0.3 above it
    float x;
    float y;
  };
  const float pivot = CMMGTrackingAction::kPivotHeight;
  const float s30 = std::sin(kestrel::core::DegreesToRadians(30.0f));
  const float c30 = std::cos(kestrel::core::DegreesToRadians(30.0f));
  const float s20 = std::sin(kestrel::core::DegreesToRadians(20.0f));
  const float c20 = std::cos(kestrel::core::DegreesToRadians(20.0f));
  const Case cases[] = {
      {"straight ahead", CVector3(0, 10, pivot), 0.0f, 0.0f},
      {"30 degrees right", CVector3(10 * s30, 10 * c30, pivot), 0.5f, 0.0f},
      {"30 degrees left", CVector3(-10 * s30, 10 * c30, pivot), -0.5f, 0.0f},
      {"20 degrees up", CVector3(0, 10 * c20, pivot + 10 * s20), 0.0f, 0.5f},
      {"far above the gun", CVector3(0, 1, 100), 0.0f, 0.98f},
      {"far below", CVector3(0, 1, -100), 0.0f, -0.98f},
      {"beyond the side limit", CVector3(10, 1, pivot), 0.98f, 0.0f},
      {"behind reads as its mirror ahead", CVector3(-10, -10, pivot), -0.75f, 0.0f},
  };
  for (const Case& c : cases) {
    const CMMGTrackingAction::Blend blend = CMMGTrackingAction::BlendFor(c.aim, CVector3(0, 0, 0), 0.0f);
    EXPECT_NEAR(blend.x, c.x, 1e-4f) << c.what;
    EXPECT_NEAR(blend.y, c.y, 1e-4f) << c.what;
  }
  // A rig turned a quarter turn left (facing -x): a target along -x is straight ahead.
  const CMMGTrackingAction::Blend turned =
      CMMGTrackingAction::BlendFor(CVector3(-10, 5, pivot), CVector3(0, 5, 0), kestrel::core::kHalfPi);
  EXPECT_NEAR(turned.x, 0.0f, 1e-4f);
  EXPECT_NEAR(turned.y, 0.0f, 1e-4f);
}

TEST(MountedGunTracking, TheActionIsAMountedGunTrackerOfItsRig) {
  CMMGTrackingAction action(nullptr, nullptr);
  EXPECT_EQ(action.GetType(), 0x4D4D4754u);
  EXPECT_EQ(action.GetRig(), nullptr);
  // With no target nor soldier it simply runs on.
  EXPECT_TRUE(action.Run(1.0f, nullptr));
}

TEST(MountedGunTactic, TheRegistryKnowsTheOneTactic) {
  AI::RegisterTactics();
  EXPECT_EQ(TacticManager::GetTacticByCRC(0xD3420044), MMGTactic::GetInstance());
  EXPECT_STREQ(MMGTactic::GetInstance()->GetName(), "Tactic:MMGTactic");
  EXPECT_TRUE(MMGTactic::GetInstance()->IsInterruptible(nullptr));
}

const std::vector<std::string> kGun = {
    "rigdefinition MountedGun type=MMG radius=1.5 protocols=mounted-gun", "rigentry MountedGun 0,-1,0",
    "rigexit MountedGun 0,-1.2,0", "mmgdefinition MG42 rig=MountedGun player-gun=Gun enemy-gun=Gun"};

class MountedGunLimits : public navtest::PointFixture {};

TEST_F(MountedGunLimits, TheTacticAsksTheRigsGunAndItsLimitsAreStrict) {
  // A gun at (10, 12) facing +y, 30 degrees to the left and 20 to the right, 10 up and
  // 5 down.
  LoadPoints(kGun, {"Gun MMGPoint 10 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1 0x792B3BA2=float:30 "
                    "0xCF781266=float:20 0xF44D9057=float:10 0x7187C9BC=float:5"});
  AI::RuntimeRig::MMGPoint* gun = Mmg("Gun");
  ASSERT_NE(gun, nullptr);
  AI::RuntimeRig::IRigInstance* rig = gun->GetRig();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->GetType(), MMGTactic::kMMGRigType);
  EXPECT_EQ(AI::RuntimeRig::MMGPoint::OfRig(rig), gun);
  struct Case {
    float degrees;
    bool horizontal;
    bool vertical;
  };
  for (const Case& c : {Case{0, true, true}, Case{5, true, true}, Case{-5, true, false}, Case{4.9f, true, true},
                        Case{-4.9f, true, true}, Case{10, true, false}, Case{9.9f, true, true},
                        Case{20, true, false}, Case{-20, false, false}, Case{-19.9f, true, false},
                        Case{29.9f, true, false}, Case{30, false, false}, Case{180, false, false}}) {
    const float angle = kestrel::core::DegreesToRadians(c.degrees);
    EXPECT_EQ(MMGTactic::CanAttackHorizontalAngle(rig, angle), c.horizontal) << c.degrees;
    EXPECT_EQ(MMGTactic::CanAttackVerticalAngle(rig, angle), c.vertical) << c.degrees;
  }
  // A rig of no gun point answers nothing.
  EXPECT_FALSE(MMGTactic::CanAttackHorizontalAngle(nullptr, 0.0f));
  EXPECT_FALSE(MMGTactic::CanAttackVerticalAngle(nullptr, 0.0f));
}

TEST_F(MountedGunLimits, ALimitOutsideZeroTo180DegreesIsRefusedWithAMessageAndTheDefaultStands) {
  struct Case {
    const char* value;
    float horizontal;  // the positive side's limit read
    bool message;
  };
  const Case cases[] = {
      {"float:45", 45.0f, false}, {"float:180", 180.0f, false}, {"float:0", 60.0f, false},
      {"float:-10", 60.0f, true}, {"float:181", 60.0f, true},
  };
  std::vector<std::string> guns;
  for (size_t i = 0; i < std::size(cases); ++i) {
    guns.push_back("Gun" + std::to_string(i) + " MMGPoint " + std::to_string(10 * i) +
                   " 12 0 0 0x276D2C08=text:MG42 0x3543808E=int:1 0x792B3BA2=" + cases[i].value);
  }
  testing::internal::CaptureStdout();
  LoadPoints(kGun, guns);
  const std::string printed = testing::internal::GetCapturedStdout();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "Gun" + std::to_string(i);
    AI::RuntimeRig::MMGPoint* gun = Mmg(name);
    ASSERT_NE(gun, nullptr) << name;
    EXPECT_FLOAT_EQ(gun->GetHorizontalLimit(true), cases[i].horizontal) << cases[i].value;
    EXPECT_EQ(printed.find("MMGPoint " + name + ": limit 792B3BA2") != std::string::npos, cases[i].message)
        << cases[i].value << printed;
  }
}

}  // namespace
}  // namespace mmg_tactic_test

namespace mmg_burst_test {
namespace {

using AI::MMGTactic;
using weapontest::WeaponControllers;

class GunnerBursts : public WeaponControllers {
 protected:
  MMGTactic& Tactic() { return *MMGTactic::GetInstance(); }
  AI::TimerController& Timers() { return *Agent().GetTimerController(); }
  // The aim has swung onto the target.
  void AimOnTarget() {
    FireController& fire = Weapons().GetFireController();
    fire.ReCalcTarget();
    fire.SetFireDirection(fire.GetAimDirection());
  }
};

TEST_F(GunnerBursts, AnEmptyGunReloadsFirstEvenWithoutATarget) {
  Rifle().SetAmmo(0, 60);
  ASSERT_TRUE(Tactic().HasFiredWeapon(&Agent(), nullptr, nullptr));
  ASSERT_GT(Agent().Actions().GetNumActions(), 0);
  EXPECT_EQ(Agent().Actions().GetAction(0)->GetProtocol(), WeaponController::kMountedGunReload);
}

TEST_F(GunnerBursts, ABurstStartsTheClockAndEndsOnceItHasLastedTwoSeconds) {
  // He mans a gun: a rifle in his mounted-gun slot.
  soldier.SetWeaponSlot(CSoldierObject::kMountedGun, Id("Rifle"));
  soldier.GetWeaponSlot(CSoldierObject::kMountedGun)->SetAmmo(30, 60);
  Rifle().SetAmmo(30, 60);
  AimOnTarget();
  Timers().TrackTimers(MMGTactic::kTimerTacticId, MMGTactic::kTimerCount);
  struct Case {
    float clock;  // seconds; below 0 when not firing
    bool fires;
    float after;
  };
  for (const Case& c : {Case{MMGTactic::kNotFiring, true, 0.0f}, Case{1.9f, true, 1.9f}, Case{2.0f, false, 2.0f}}) {
    Timers().SetTimer(MMGTactic::kBurstClock, c.clock);
    EXPECT_EQ(Tactic().HasFiredWeapon(&Agent(), &target, nullptr), c.fires) << c.clock;
    EXPECT_EQ(Timers().GetTimer(MMGTactic::kBurstClock), c.after) << c.clock;
    if (c.fires) {
      bool burst = false;
      for (int i = 0; i < Agent().Actions().GetNumActions(); ++i) {
        burst = burst || Agent().Actions().GetAction(i)->GetType() == CFireAction::kType;
      }
      EXPECT_TRUE(burst) << c.clock;
    }
    Agent().Actions().ClearActionList();
  }
  // No target, no burst.
  Timers().SetTimer(MMGTactic::kBurstClock, MMGTactic::kNotFiring);
  EXPECT_FALSE(Tactic().HasFiredWeapon(&Agent(), nullptr, nullptr));
}

TEST_F(GunnerBursts, ASoldierWithoutAGunRigOrGunIsNotAGunner) {
  // He holds no mounted-gun rig and none is near: nothing to man.
  EXPECT_FALSE(Tactic().Eval(&Agent()));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
}

}  // namespace
}  // namespace mmg_burst_test
