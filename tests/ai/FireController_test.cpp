// The agent's fire controller: the first aim scattered a little off the target, the
// fire direction swinging toward the aim at the archetype's rate for the target's
// range, bursts counted shot by shot and ended by their length (the recoil climb
// reset) or by an empty clip (the climb kept), a reload under way given up while the
// clip holds rounds, the shot origin before kept as the previous, the good-shot tolerance doubled on a
// mounted gun, a grenade toss that finds no arc abandoned after two tries, one that
// finds one launched at a sixth of its speed, and bursts fired on the move.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/agent/FireActions.h"
#include "tests/ai/WeaponFixture.h"

namespace fire_controller_test {
namespace {

using weapontest::WeaponControllers;

class FireControllers : public WeaponControllers {
 protected:
  FireController& Fire() { return Weapons().GetFireController(); }
  static float AngleBetween(const CVector3& a, const CVector3& b) {
    const float cosine = a.Dot(b) / (a.Length() * b.Length());
    return std::acos(cosine > 1.0f ? 1.0f : cosine);
  }
};

TEST_F(FireControllers, TheFirstAimLandsCloseToTheTargetButNotOnIt) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    Fire().SetFireDirection(CVector3(0, 0, 0));
    Fire().Update(1.0f);
    const float off = AngleBetween(Fire().GetFireDirection(), Fire().GetAimDirection());
    EXPECT_GT(off, 0.0f);
    EXPECT_LE(off, 0.0708f) << "two turns of at most 0.05 rad";
  }
}

TEST_F(FireControllers, TheFireDirectionSwingsAtTheRateOfTheTargetsRange) {
  struct Case {
    float distance;  // from the muzzle
    float rate;      // per second: 3 at 0 m to 1 at the 50 m range
  };
  for (const Case& c : {Case{25.0f, 2.0f}, Case{50.0f, 1.0f}, Case{5.0f, 2.8f}}) {
    target.MoveTo(Fire().MuzzlePosition() + CVector3(0, c.distance, 0));
    Fire().SetFireDirection(CVector3(1, 0, 0));
    Fire().Update(0.25f * kTicksPerSecond);  // a quarter of a second
    EXPECT_NEAR(Fire().GetTargetDistance(), c.distance, 1e-4f);
    EXPECT_NEAR(Fire().GetFireDirection().x, 1.0f - c.rate * 0.25f, 1e-4f) << c.distance;
    EXPECT_NEAR(Fire().GetFireDirection().y, c.rate * 0.25f, 1e-4f) << c.distance;
  }
}

TEST_F(FireControllers, ABurstEndsOnItsLastShotOrAnEmptyClip) {
  struct Case {
    int clip;
    int burst;
    int shots;
    bool climbKept;
  };
  for (const Case& c : {Case{30, 3, 3, false}, Case{2, 5, 2, true}}) {
    Rifle().SetAmmo(static_cast<unsigned>(c.clip), 60);
    Fire().StartFiring(c.burst, CSoldierObject::kPrimaryWeapon, AI::Weapon::kFireDirectionBase0);
    int frames = 0;
    float climb = 0.0f;
    while (Fire().IsFiring() && frames < 200) {
      Rifle().PostUpdate(1.0f);
      Fire().Update(1.0f);
      if (Fire().IsFiring()) climb = Fire().GetAimElevation();
      ++frames;
    }
    EXPECT_FALSE(Fire().IsFiring()) << c.burst;
    EXPECT_EQ(Rifle().GetClip(), c.clip - c.shots) << c.burst;
    EXPECT_GT(climb, 0.0f) << "each shot raises the aim";
    EXPECT_EQ(Fire().GetAimElevation() > 0.0f, c.climbKept) << c.burst;
    EXPECT_EQ(Fire().GetBulletsFired(), 0);
  }
}

TEST_F(FireControllers, ABurstGivesUpAReloadWhileTheClipHoldsRoundsAndKeepsThePreviousOrigin) {
  struct Case {
    int clip;
    bool stillReloading;  // after one update of the burst
    bool firing;
  };
  for (const Case& c : {Case{5, false, true}, Case{0, true, false}}) {
    Rifle().SetAmmo(static_cast<unsigned>(c.clip), 60);
    const CVector3 before(1.0f, 2.0f, 3.0f);
    Rifle().SetMuzzlePosition(before);
    Fire().StartFiring(3, CSoldierObject::kPrimaryWeapon, AI::Weapon::kFireDirectionBase0);
    CVector3 previous;
    Rifle().GetPreviousPosition(previous);
    EXPECT_EQ(previous, before) << c.clip;
    Rifle().StartReloading();
    Rifle().SetFireTimer(10.0f);  // no shot this frame
    Fire().Update(1.0f);
    EXPECT_EQ(Rifle().IsReloading(), c.stillReloading) << c.clip;
    EXPECT_EQ(Fire().IsFiring(), c.firing) << c.clip;
    Fire().StopFiring();
    Rifle().DoneReloading();
    Rifle().SetFireTimer(0.0f);
  }
}

TEST_F(FireControllers, AMountedGunAcceptsTwiceTheGoodShotTolerance) {
  struct Case {
    int slot;
    float degreesOff;
    bool good;
  };
  for (const Case& c : {Case{0, 4.0f, true}, Case{0, 7.0f, false}, Case{2, 7.0f, true}, Case{2, 11.0f, false}}) {
    Fire().StartFiring(0, c.slot, AI::Weapon::kFireDirectionBase0);
    Fire().StopFiring();
    Fire().ReCalcTarget();
    const CVector3 aim = Fire().GetAimDirection();
    CMatrix turn(true);
    turn.BuildRot(CVector3(0, 0, 1), c.degreesOff * 3.14159265f / 180.0f);
    Fire().SetFireDirection(turn.TransformVector(aim));
    EXPECT_EQ(Fire().HasGoodShot(), c.good) << c.slot << " " << c.degreesOff;
  }
  Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  Fire().Update(1.0f);
  EXPECT_FALSE(Fire().HasGoodShot()) << "no target, no shot";
}

TEST_F(FireControllers, ATossWithNoArcIsAbandonedAfterTheBounceAndTheDirectTry) {
  target.MoveTo(Fire().MuzzlePosition() + CVector3(0, 1, 30));  // far too steep
  CFireAction toss(1, CSoldierObject::kGrenade);
  EXPECT_TRUE(toss.Run(1.0f, &Agent()));
  EXPECT_TRUE(Fire().IsTossPending());
  EXPECT_EQ(Fire().GetThrowDistance(), AI::Weapon::kDirectThrow);
  EXPECT_FALSE(toss.Run(1.0f, &Agent()));
  EXPECT_FALSE(Fire().IsTossPending());
  EXPECT_FALSE(Fire().IsFiring());
}

TEST_F(FireControllers, ATossWithAClearArcLaunchesTheGrenadeAtASixthOfTheArcsSpeed) {
  target.MoveTo(Fire().MuzzlePosition() + CVector3(0, 10, 0));
  ASSERT_TRUE(Fire().AttemptGrenadeToss());
  EXPECT_NEAR(Fire().GetThrowSpeed(), 9.714f, 0.001f);
  EXPECT_NEAR(std::asin(Fire().GetFireDirection().z), WeaponController::afAngleInRadians[0], 1e-5f);
  CFireAction toss(1, CSoldierObject::kGrenade);
  toss.Run(1.0f, &Agent());
  EXPECT_FALSE(Fire().IsTossPending());
  const CWeapon& grenade = *soldier.GetWeaponSlot(CSoldierObject::kGrenade);
  EXPECT_NEAR(grenade.GetSpeedMultiplier(), 9.714f / 6.0f, 0.001f);
  EXPECT_NEAR(std::asin(grenade.GetFiringDirection().z), WeaponController::afAngleInRadians[0], 1e-5f);
}

TEST_F(FireControllers, FiringOnTheMoveNeedsTheTargetAheadAndWaitsItsDelayOnce) {
  Rifle().SetAmmo(30, 60);
  CLocomotionFireAction onTheMove;
  EXPECT_TRUE(onTheMove.Run(1.0f, &Agent()));
  EXPECT_TRUE(Fire().IsFiring()) << "the target stands ahead";
  EXPECT_EQ(onTheMove.GetDelay(), CLocomotionFireAction::LOCOMOTION_FIRE_DELAY_TIME);
  target.MoveTo(CVector3(0, -20, 0));  // behind him
  EXPECT_TRUE(onTheMove.Run(1.0f, &Agent()));
  EXPECT_FALSE(Fire().IsFiring());
  EXPECT_EQ(onTheMove.GetDelay(), 0.0f);
  EXPECT_TRUE(onTheMove.Run(1.0f, &Agent()));
  EXPECT_FALSE(Fire().IsFiring()) << "nothing starts at a target behind";
  // The delay counts down dt x 59.94 a run: half a second is gone after one frame.
  target.MoveTo(CVector3(0, 20, 0));
  onTheMove.Run(1.0f, &Agent());
  ASSERT_TRUE(Fire().IsFiring());
  Fire().StopFiring();
  onTheMove.Run(1.0f, &Agent());
  EXPECT_FALSE(Fire().IsFiring());
  EXPECT_LT(onTheMove.GetDelay(), 0.0f);
  onTheMove.Run(1.0f, &Agent());
  EXPECT_TRUE(Fire().IsFiring());
}

}  // namespace
}  // namespace fire_controller_test
