// The fixed-fire tactic and the combat steps it shares: turns chosen strictly past 30,
// 60 and 120 degrees (standing and crouched), a burst that empties the clip followed by
// no pause, an empty clip reloaded unless a grenade is due (and grenades allowed), a
// grenade whose bounce arc is blocked spending the evaluation and trying the direct
// arc next, then giving up; the variant flags shared by every key that asks for the
// variant; the tactic's evaluation taking its timers and choosing the steps in order,
// and its low-resolution evaluation.

#include <gtest/gtest.h>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireActions.h"
#include "ai/tactics/FixedFireTactic.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticRegistration.h"
#include "ai/agent/TimerController.h"
#include "core/MathFun.h"
#include "tests/ai/WeaponFixture.h"

namespace fixed_fire_tactic_test {
namespace {

using weapontest::WeaponControllers;

TEST(CombatTurns, ATurnIsChosenOnlyStrictlyPastEachBound) {
  struct Case {
    float delta;
    uint32_t standing;
    uint32_t crouching;
  };
  const Case cases[] = {
      {0.0f, 0, 0},
      {30.0f, 0, 0},
      {-30.0f, 0, 0},
      {30.01f, CombatTactic::kStandTurnLeft45, CombatTactic::kCrouchTurnLeft45},
      {-30.01f, CombatTactic::kStandTurnRight45, CombatTactic::kCrouchTurnRight45},
      {60.0f, CombatTactic::kStandTurnLeft45, CombatTactic::kCrouchTurnLeft45},
      {-60.0f, CombatTactic::kStandTurnRight45, CombatTactic::kCrouchTurnRight45},
      {60.01f, CombatTactic::kStandTurnLeft90, CombatTactic::kCrouchTurnLeft90},
      {-60.01f, CombatTactic::kStandTurnRight90, CombatTactic::kCrouchTurnRight90},
      {120.0f, CombatTactic::kStandTurnLeft90, CombatTactic::kCrouchTurnLeft90},
      {-120.0f, CombatTactic::kStandTurnRight90, CombatTactic::kCrouchTurnRight90},
      {120.01f, CombatTactic::kStandTurnLeft180, CombatTactic::kCrouchTurnLeft180},
      {-120.01f, CombatTactic::kStandTurnRight180, CombatTactic::kCrouchTurnRight180},
      {180.0f, CombatTactic::kStandTurnLeft180, CombatTactic::kCrouchTurnLeft180},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombatTactic::TurnAnimation(c.delta, false), c.standing) << c.delta;
    EXPECT_EQ(CombatTactic::TurnAnimation(c.delta, true), c.crouching) << c.delta;
  }
}

TEST(FixedFireVariants, EveryVariantKeyGetsTheOneVariantWithEveryFlagAskedFor) {
  AI::RegisterTactics();
  ITactic* plain = TacticManager::GetTacticByCRC(FixedFireTactic::kRegistryKey);
  ITactic* noGrenades = TacticManager::GetTacticByCRC(FixedFireTactic::kNoGrenadesKey);
  ITactic* recentTarget = TacticManager::GetTacticByCRC(FixedFireTactic::kRecentTargetKey);
  ASSERT_EQ(plain, FixedFireTactic::GetInstance());
  ASSERT_EQ(noGrenades, recentTarget);
  ASSERT_NE(plain, noGrenades);
  const FixedFireTactic* variant = FixedFireTactic::GetVariantInstance(0);
  EXPECT_EQ(variant, noGrenades);
  EXPECT_TRUE(variant->GetNoGrenades());
  EXPECT_TRUE(variant->GetRequireRecentTarget());
  EXPECT_FALSE(FixedFireTactic::GetInstance()->GetNoGrenades());
  EXPECT_FALSE(FixedFireTactic::GetInstance()->GetRequireRecentTarget());
  for (ITactic* tactic : {plain, noGrenades}) {
    EXPECT_STREQ(tactic->GetName(), "Tactic:FixedFireTactic");
    EXPECT_TRUE(tactic->IsInterruptible(nullptr));
  }
}

class FixedFire : public WeaponControllers {
 protected:
  FixedFireTactic& Plain() { return *FixedFireTactic::GetInstance(); }
  // The target at the distance, the angle (degrees, positive to the soldier's left)
  // off his front (+y).
  void PlaceTarget(float distance, float degrees) {
    const float radians = degrees * kestrel::core::kDegreesToRadians;
    target.MoveTo(CVector3(-distance * std::sin(radians), distance * std::cos(radians), 0.0f));
  }
  uint32_t FirstProtocol() {
    const AIAction* first = Agent().Actions().GetAction(0);
    return first != nullptr ? first->GetProtocol() : 0;
  }
};

TEST_F(FixedFire, TheSoldierTurnsTowardATargetMoreThanThirtyDegreesOff) {
  struct Case {
    float distance;  // crouched at 10 m and beyond
    float degrees;
    uint32_t turn;
  };
  const Case cases[] = {
      {8.0f, 20.0f, 0},
      {8.0f, -20.0f, 0},
      {8.0f, 50.0f, CombatTactic::kStandTurnLeft45},
      {8.0f, -100.0f, CombatTactic::kStandTurnRight90},
      {8.0f, 170.0f, CombatTactic::kStandTurnLeft180},
      {20.0f, -50.0f, CombatTactic::kCrouchTurnRight45},
  };
  for (const Case& c : cases) {
    PlaceTarget(c.distance, c.degrees);
    Wait(0.0f);  // a new frame: the crouch decision is made again
    EXPECT_EQ(Plain().HasChangedPosition(&Agent(), &target, nullptr), c.turn != 0) << c.degrees;
    EXPECT_EQ(FirstProtocol(), c.turn) << c.degrees;
    if (const AIAction* turn = Agent().Actions().GetAction(0)) {
      EXPECT_EQ(turn->GetType(), CStationaryAction::kType);
      EXPECT_EQ(static_cast<const CStationaryAction*>(turn)->GetTarget(), &target) << "aimed at the target";
    }
    Agent().Actions().ClearActionList();
  }
}

TEST_F(FixedFire, ABurstThatEmptiesTheClipIsFollowedByNoPause) {
  struct Case {
    unsigned clip;
    int queued;  // aim, fire (its animation linked beside it), and the pause
  };
  for (const Case& c : {Case{3, 2}, Case{5, 2}, Case{30, 3}}) {
    PlaceTarget(8.0f, 0.0f);
    Rifle().SetAmmo(c.clip, 60);
    Wait(0.0f);
    ASSERT_TRUE(Plain().HasFiredWeapon(&Agent(), &target, nullptr)) << c.clip;
    AIActionList& queue = Agent().Actions();
    ASSERT_EQ(queue.GetNumActions(), c.queued) << c.clip;
    EXPECT_EQ(queue.GetAction(1)->GetType(), CFireAction::kType);
    if (c.queued == 3) {
      EXPECT_EQ(queue.GetAction(2)->GetProtocol(), CombatTactic::kStandAimPause);
    }
    queue.ClearActionList();
  }
  // No round, no burst; nor at a target out of sight.
  Rifle().SetAmmo(0, 60);
  EXPECT_FALSE(Plain().HasFiredWeapon(&Agent(), &target, nullptr));
  Rifle().SetAmmo(30, 60);
  Agent().Targeting().SetCurrentTarget(&target, 100.0f, false);
  EXPECT_FALSE(Plain().HasFiredWeapon(&Agent(), &target, nullptr));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
}

TEST_F(FixedFire, AnEmptyClipIsReloadedUnlessAGrenadeIsDueAndAllowed) {
  PlaceTarget(8.0f, 0.0f);
  Rifle().SetAmmo(5, 60);
  EXPECT_FALSE(Plain().HasReloadWeapon(&Agent(), nullptr)) << "rounds left";
  Rifle().SetAmmo(0, 60);
  ASSERT_TRUE(Plain().HasReloadWeapon(&Agent(), nullptr));
  EXPECT_EQ(FirstProtocol(), WeaponController::ProtocolsOf(CombatTactic::kStandingInTheOpen).reload);
  Agent().Actions().ClearActionList();
  Wait(4.0f);  // a throw is due within the reload's time
  EXPECT_FALSE(Plain().HasReloadWeapon(&Agent(), nullptr));
  EXPECT_TRUE(FixedFireTactic::GetVariantInstance(FixedFireTactic::kNoGrenadesBit)->HasReloadWeapon(&Agent(), nullptr));
}

TEST_F(FixedFire, ABlockedBounceSpendsTheEvaluationThenTheDirectThrowIsTriedAndGivenUp) {
  PlaceTarget(10.0f, 0.0f);
  // A tall wall between them blocks every arc.
  AddWall(CVector3(0, 5, 0), CVector3(10, 0.1f, 40));
  Wait(5.1f);
  ASSERT_TRUE(Weapons().WeaponQuery(WeaponController::kThrowDue));
  FireController& fire = Weapons().GetFireController();
  EXPECT_TRUE(Plain().HasThrowWeapon(&Agent(), &target, nullptr));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
  EXPECT_TRUE(fire.IsTossPending());
  EXPECT_EQ(fire.GetThrowDistance(), AI::Weapon::kDirectThrow);
  EXPECT_FALSE(Plain().HasThrowWeapon(&Agent(), &target, nullptr));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
  EXPECT_FALSE(fire.IsTossPending());
  EXPECT_EQ(Weapons().GetTimeSinceThrow(), 0.0f) << "the wait for the next grenade starts again";
  EXPECT_FALSE(Weapons().WeaponQuery(WeaponController::kThrowDue));
}

TEST_F(FixedFire, AClearArcQueuesTheThrowButNeverWithoutGrenadesOrAStaleTarget) {
  PlaceTarget(10.0f, 0.0f);
  Wait(5.1f);
  EXPECT_FALSE(FixedFireTactic::GetVariantInstance(FixedFireTactic::kNoGrenadesBit)
                   ->HasThrowWeapon(&Agent(), &target, nullptr));
  EXPECT_FALSE(Plain().HasThrowWeapon(&Agent(), nullptr, nullptr));
  ASSERT_TRUE(Plain().HasThrowWeapon(&Agent(), &target, nullptr));
  EXPECT_GT(Agent().Actions().GetNumActions(), 0);
  EXPECT_FALSE(Weapons().GetFireController().IsTossPending());
}

TEST_F(FixedFire, EvaluationTakesTheTacticsTimersAndFiresAtATargetInFrontWithAGoodShot) {
  AI::TimerController& timers = *Agent().GetTimerController();
  timers.TrackTimers(9, 3);
  PlaceTarget(8.0f, 0.0f);
  Rifle().SetAmmo(30, 60);
  // The aim has swung onto the target.
  Weapons().GetFireController().ReCalcTarget();
  Weapons().GetFireController().SetFireDirection(Weapons().GetFireController().GetAimDirection());
  ASSERT_TRUE(Plain().Eval(&Agent()));
  EXPECT_EQ(timers.GetTacticId(), FixedFireTactic::kTimerTacticId);
  EXPECT_EQ(timers.GetNumTimers(), FixedFireTactic::kTimerCount);
  ASSERT_GE(Agent().Actions().GetNumActions(), 2);
  EXPECT_EQ(Agent().Actions().GetAction(1)->GetType(), CFireAction::kType);
}

TEST_F(FixedFire, AtLowResolutionTheSoldierCrouchesIdleUnlessTheVariantWantsARecentEnemy) {
  PlaceTarget(8.0f, 0.0f);
  Rifle().SetAmmo(30, 60);
  ASSERT_TRUE(Plain().EvalLowResolution(&Agent()));
  EXPECT_EQ(FirstProtocol(), CombatTactic::kCrouchIdle);
  EXPECT_EQ(Agent().GetTimerController()->GetTacticId(), FixedFireTactic::kTimerTacticId);
  Agent().Actions().ClearActionList();
  // The variant that wants an enemy seen within 4 s declines once he has gone unseen.
  FixedFireTactic& recent = *FixedFireTactic::GetVariantInstance(FixedFireTactic::kRecentTargetBit);
  Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  EXPECT_FALSE(recent.EvalLowResolution(&Agent()));
  EXPECT_EQ(Agent().Actions().GetNumActions(), 0);
}

}  // namespace
}  // namespace fixed_fire_tactic_test
