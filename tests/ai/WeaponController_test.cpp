// The agent's weapon controller: bursts cut to the bullets in the clip, single shots
// for weapon classes that fire no bursts, grenade throws only at 2 m beyond the
// grenade's blast and within the archetype's throw range, a strike only with a primary
// weapon whose definition allows it, crouch fire only at 10 m or
// more along a clear line, the target below or ahead, the animation protocols of each
// use context (context 7 the default reload), the queued sequences of a reload and a
// burst, the burst's answer to a cover call and the strike's voice call.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/agent/CAIDAction.h"
#include "ai/agent/CMMGTrackingAction.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireActions.h"
#include "objects/EncounterManager.h"
#include "tests/ai/WeaponFixture.h"

namespace weapon_controller_test {
namespace {

using weapontest::WeaponControllers;

TEST_F(WeaponControllers, ABurstIsCutToTheBulletsInTheClip) {
  struct Case {
    const char* weapon;
    int clip;
    int bullets;
  };
  for (const Case& c : {Case{"Rifle", 30, 5}, Case{"Rifle", 3, 3}, Case{"Carbine", 30, 1}, Case{"Rifle", 0, 0}}) {
    soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id(c.weapon));
    Rifle().SetAmmo(static_cast<unsigned>(c.clip), 60);
    EXPECT_EQ(Weapons().GenerateNumBulletsForBurst(), c.bullets) << c.weapon << " " << c.clip;
  }
}

TEST_F(WeaponControllers, AStrikeNeedsAPrimaryWeaponWhoseDefinitionAllowsIt) {
  struct Case {
    const char* weapon;  // null: no primary weapon
    bool strikes;
  };
  for (const Case& c : {Case{"Rifle", false}, Case{"Carbine", true}, Case{nullptr, false}}) {
    if (c.weapon != nullptr) {
      soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id(c.weapon));
    } else {
      soldier.ClearWeaponSlot(CSoldierObject::kPrimaryWeapon);
    }
    EXPECT_EQ(Weapons().WeaponQuery(WeaponController::kMeleeAllowed), c.strikes) << (c.weapon ? c.weapon : "none");
  }
  soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id("Rifle"));
}

TEST_F(WeaponControllers, AGrenadeIsThrownOnlyBeyondTwoMetresAndWithinTheThrowRange) {
  struct Case {
    float distance;
    bool due;
  };
  for (const Case& c : {Case{1.9f, false}, Case{2.0f, true}, Case{29.9f, true}, Case{30.1f, false}}) {
    target.MoveTo(CVector3(0, c.distance, 1.5f));
    Wait(5.1f);
    EXPECT_EQ(Weapons().WeaponQuery(WeaponController::kThrowDue), c.due) << c.distance;
  }
  // Not before the interval has run, and never without a grenade.
  target.MoveTo(CVector3(0, 10, 0));
  ASSERT_TRUE(Weapons().AddStationaryThrowAction(0, &target, nullptr));
  EXPECT_EQ(Weapons().GetTimeSinceThrow(), 0.0f);
  Wait(4.9f);
  EXPECT_FALSE(Weapons().WeaponQuery(WeaponController::kThrowDue));
  Wait(0.2f);
  EXPECT_TRUE(Weapons().WeaponQuery(WeaponController::kThrowDue));
  soldier.ClearWeaponSlot(CSoldierObject::kGrenade);
  Wait(6.0f);
  EXPECT_FALSE(Weapons().WeaponQuery(WeaponController::kThrowDue));
}

TEST_F(WeaponControllers, AThrowInsteadOfAReloadNeedsAnEmptyClip) {
  target.MoveTo(CVector3(0, 10, 0));
  Rifle().SetAmmo(30, 60);
  Wait(3.3f);  // within a reload's time (1.75 s) of the 5 s interval
  EXPECT_FALSE(Weapons().WeaponQuery(WeaponController::kThrowDue));
  EXPECT_FALSE(Weapons().WeaponQuery(WeaponController::kThrowInsteadOfReload)) << "rounds in the clip";
  Rifle().SetAmmo(0, 60);
  EXPECT_TRUE(Weapons().WeaponQuery(WeaponController::kThrowInsteadOfReload));
}

TEST_F(WeaponControllers, CrouchFireNeedsTenMetresAndAClearLine) {
  struct Case {
    float distance;
    bool wall;
    bool crouch;
  };
  for (const Case& c : {Case{9.9f, false, false}, Case{10.0f, false, true}, Case{20.0f, true, false}}) {
    if (c.wall) AddWall(CVector3(0, 3, 0.5f), CVector3(2, 0.1f, 2));
    target.MoveTo(CVector3(0, c.distance, 0));
    Wait(0.0f);  // a new frame: the decision is made again
    EXPECT_EQ(Weapons().WeaponQuery(WeaponController::kCanCrouchFire), c.crouch) << c.distance;
  }
}

TEST_F(WeaponControllers, TheTargetIsBelowAheadOrWithinTheFireArcByWhereItStands) {
  struct Case {
    CVector3 at;
    bool below;
    bool ahead;
  };
  for (const Case& c : {Case{{0, 10, -1}, true, true}, Case{{0, 10, 0}, false, true}, Case{{0, 10, 2}, false, true},
                        Case{{0, -10, -1}, true, false}, Case{{0, 0, 5}, false, false}, Case{{10, 0.01f, 0}, false, true}}) {
    target.MoveTo(c.at);
    EXPECT_EQ(Weapons().WeaponQuery(WeaponController::kTargetBelow), c.below) << c.at.x << "," << c.at.y << "," << c.at.z;
    EXPECT_EQ(Weapons().WeaponQuery(WeaponController::kTargetInFront), c.ahead) << c.at.x << "," << c.at.y << "," << c.at.z;
  }
  // A valid fire orientation: within 30 degrees of the body's facing.
  for (const float degrees : {0.0f, 29.0f, -29.0f, 31.0f, -31.0f, 180.0f}) {
    const float angle = degrees * 3.14159265f / 180.0f;
    target.MoveTo(CVector3(-std::sin(angle) * 10.0f, std::cos(angle) * 10.0f, 1.0f));
    EXPECT_EQ(Weapons().IsValidFireOrientation(&target), std::fabs(degrees) < 30.0f) << degrees;
  }
  Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  EXPECT_FALSE(Weapons().WeaponQuery(WeaponController::kTargetBelow));
  EXPECT_FALSE(Weapons().WeaponQuery(WeaponController::kTargetInFront));
}

TEST_F(WeaponControllers, EachUseContextHasItsProtocolsAndOthersReloadByDefault) {
  struct Case {
    int context;
    uint32_t aim;
    uint32_t reload;
  };
  for (const Case& c : {Case{0, 0x09A4FC58, 0x69E1BBC7}, Case{2, 0x0CC0E920, 0x9571C9E7}, Case{6, 0xECA15EB5, 0x7F406805},
                        Case{7, 0, 0x69E1BBC7}, Case{-1, 0, 0x69E1BBC7}}) {
    EXPECT_EQ(WeaponController::ProtocolsOf(c.context).aim, c.aim) << c.context;
    EXPECT_EQ(WeaponController::ProtocolsOf(c.context).reload, c.reload) << c.context;
  }
  // A reload in context 7: the default reload animation, then the reload itself.
  ASSERT_TRUE(Weapons().AddStationaryReloadAction(7, nullptr));
  AIActionList& queue = Agent().Actions();
  ASSERT_EQ(queue.GetNumActions(), 2);
  EXPECT_EQ(queue.GetAction(0)->GetType(), CStationaryAction::kType);
  EXPECT_EQ(queue.GetAction(0)->GetProtocol(), 0x69E1BBC7u);
  EXPECT_EQ(queue.GetAction(1)->GetType(), CWeaponAction::kType);
  Rifle().SetAmmo(0, 60);
  queue.RemoveTopAction();
  queue.RunAction(1.0f, &Agent());
  EXPECT_EQ(Rifle().GetClip(), 30) << "the reload fills the clip";
  EXPECT_EQ(queue.GetNumActions(), 0);
}

TEST_F(WeaponControllers, ABurstIsQueuedAsAimThenFireWithTheFireAnimationBesideIt) {
  Rifle().SetAmmo(3, 60);
  EXPECT_EQ(Weapons().AddStationaryFireAction(0, &target, nullptr), 3);
  AIActionList& queue = Agent().Actions();
  ASSERT_EQ(queue.GetNumActions(), 2);
  EXPECT_EQ(queue.GetAction(0)->GetProtocol(), 0x09A4FC58u);
  const AIAction* fire = queue.GetAction(1);
  EXPECT_EQ(fire->GetType(), CFireAction::kType);
  EXPECT_EQ(static_cast<const CFireAction*>(fire)->GetBullets(), 3);
  ASSERT_NE(fire->GetLinkedAction(), nullptr);
  EXPECT_EQ(fire->GetLinkedAction()->GetProtocol(), 0x7F4B7DC2u);
}

// A mounted gun's burst: the fire, its animation beside it at the target, and the
// gun following the target for as long.
TEST_F(WeaponControllers, AMountedGunBurstChainsItsAnimationAndTheGunsTracking) {
  Weapons().AddMMGFireAction(&target, nullptr);
  AIActionList& queue = Agent().Actions();
  ASSERT_EQ(queue.GetNumActions(), 1);
  const AIAction* fire = queue.GetAction(0);
  EXPECT_EQ(fire->GetType(), CFireAction::kType);
  const AIAction* animation = fire->GetLinkedAction();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->GetProtocol(), WeaponController::kMountedGunFire);
  const AIAction* tracking = animation->GetLinkedAction();
  ASSERT_NE(tracking, nullptr);
  EXPECT_EQ(tracking->GetType(), CMMGTrackingAction::kType);
  Weapons().GetFireController().SetFiringMMG(nullptr);
}

TEST_F(WeaponControllers, ABurstAnswersACoverCallOfItsSideAndAStrikeCarriesItsWarCry) {
  AI::EncounterManager::m_encounterFlags = AI::EncounterManager::kAxisCoverAsked;
  Rifle().SetAmmo(3, 60);
  EXPECT_EQ(Weapons().AddStationaryFireAction(0, &target, nullptr), 3);
  EXPECT_EQ(AI::EncounterManager::m_encounterFlags, AI::EncounterManager::kAxisCoverAsked | AI::EncounterManager::kAxisCoverGiven);
  AI::EncounterManager::m_encounterFlags = 0;
  Agent().Actions().ClearActionList();
  ASSERT_TRUE(Weapons().AddMeleeAttack(&target, nullptr));
  const AIAction* strike = Agent().Actions().GetAction(0);
  ASSERT_NE(strike->GetLinkedAction(), nullptr);
  EXPECT_EQ(strike->GetLinkedAction()->GetType(), CAIDAction::kType);
  EXPECT_EQ(static_cast<const CAIDAction*>(strike->GetLinkedAction())->GetCall(), AI::VoiceCall::kMeleeCharge);
  Agent().Actions().ClearActionList();
}

}  // namespace
}  // namespace weapon_controller_test
