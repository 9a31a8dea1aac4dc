// An agent's targeting system: full selection by score and sight, the current target's
// bonus and memory, interrupts and how long they hold, the player's close-enemy
// notices, the low-resolution fake enemy and the once-a-frame gate.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/crews/TankTargetingSystem.h"
#include "player/Player/TargetingSystemPlayer.h"
#include "core/GameTicks.h"
#include "scene/CollisionGroups.h"
#include "tests/ai/TargetFixture.h"
#include "tests/objects/FixedBox.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace targeting_system_test {

using target_test::Marker;
using target_test::Targets;

// Seconds past the once-a-frame gate.
constexpr float kNextFrame = kSecondsPerTick;

class Targeting : public Targets {
 protected:
  // The agent: an Axis marker at the origin with a range of 50 m.
  Marker m_agent{{0, 0, 0}, TargetableObject::kAxis};
  TargetingSystem& m_targeting = m_agent.Targeting(50.0f);

  TargetableObject* Compute() {
    m_targeting.Update(kNextFrame);
    return m_targeting.ComputeBestTarget();
  }
};

TEST_F(Targeting, TheBestScoringVisibleEnemyInRangeWinsAndTiesGoToTheFirstListed) {
  Marker comrade({0, 2, 0}, TargetableObject::kAxis);
  Marker neutral({0, 3, 0}, TargetableObject::kNoTeam);
  Marker dead({0, 4, 0}, TargetableObject::kAllied);
  dead.SetHealth(0.0f);
  Marker farAway({0, 50.5f, 0}, TargetableObject::kAllied);
  Marker first({0, 20, 0}, TargetableObject::kAllied);
  Marker tied({20, 0, 0}, TargetableObject::kAllied);
  EXPECT_EQ(Compute(), &first);
  EXPECT_TRUE(m_targeting.IsCurrentTargetVisible());
  EXPECT_FLOAT_EQ(m_targeting.GetTargetScore(), 80.0f);
  EXPECT_EQ(m_targeting.GetTargetRange(), TargetingSystem::kRangeFar);
  EXPECT_FLOAT_EQ(m_targeting.TimeSinceLastVisible(&first), 0.0f);
  EXPECT_FLOAT_EQ(m_targeting.TimeSinceLastVisible(&tied), TargetingSystem::kNeverSeconds);
  // A target exactly at the range passes the range test.
  first.DisableTarget();
  tied.DisableTarget();
  farAway.MoveTo({0, 50, 0});
  m_targeting.RemoveTarget(&first);
  EXPECT_EQ(Compute(), &farAway);
}

TEST_F(Targeting, TheCurrentTargetKeepsItsPlaceAgainstAnEnemyUpToTwoMetresCloser) {
  struct Case {
    float challenger;  // the challenger's distance; the current target stands at 20 m
    bool displaces;
  };
  for (const Case& c : {Case{18.5f, false}, Case{18.0f, false}, Case{17.5f, true}}) {
    Marker current({0, 20, 0}, TargetableObject::kAllied);
    ASSERT_EQ(Compute(), &current);
    Marker challenger({0, -c.challenger, 0}, TargetableObject::kAllied);
    EXPECT_EQ(Compute(), c.displaces ? &challenger : &current) << c.challenger;
    m_targeting.Reset();
  }
}

TEST_F(Targeting, AnUnseenTargetIsKeptForTwelveSecondsWhenNothingElseIsSeen) {
  struct Case {
    float unseen;
    bool kept;
  };
  for (const Case& c : {Case{11.0f, true}, Case{13.0f, false}}) {
    Marker enemy({0, 10, 0}, TargetableObject::kAllied);
    ASSERT_EQ(Compute(), &enemy);
    // Out of range: no longer a candidate.
    enemy.MoveTo({0, 60, 0});
    m_targeting.Update(c.unseen);
    EXPECT_EQ(m_targeting.ComputeBestTarget(), c.kept ? &enemy : nullptr) << c.unseen;
    EXPECT_FALSE(m_targeting.IsCurrentTargetVisible());
    EXPECT_EQ(m_targeting.WasCurrentTargetVisible(), c.kept);
    // The time on target restarts once the target has been unseen past the memory time.
    EXPECT_FLOAT_EQ(m_targeting.GetTimeOnTarget(), 0.0f);
    m_targeting.Reset();
  }
}

TEST_F(Targeting, AWallOnTheSightLineHidesAnEnemy) {
  ASSERT_TRUE(CreateHavokWorld());
  namespace kit = kestrel::physics;
  const kit::ObjectId wall = objects_test::AddFixedBox(CVector3(0, 5, 0), CVector3(5, 0.1f, 5), CLSN_ID_WORLD);
  Marker hidden({0, 10, 0}, TargetableObject::kAllied);
  Marker seen({0, -30, 0}, TargetableObject::kAllied);
  EXPECT_EQ(Compute(), &seen);
  EXPECT_TRUE(m_targeting.CheckLineOfSight(&seen));
  EXPECT_FALSE(m_targeting.CheckLineOfSight(&hidden));
  seen.MoveTo({0, 20, 0});  // behind the wall too
  m_targeting.Update(1.0f);
  EXPECT_EQ(m_targeting.ComputeBestTarget(), &seen);  // held, unseen
  EXPECT_FALSE(m_targeting.IsCurrentTargetVisible());
  kit::RemoveEntity(wall);
  ReleaseHavokWorld();
}

TEST_F(Targeting, AnActiveInterruptIsDisplacedOnlyByAThreatAboveItsOwnPlusOne) {
  struct Case {
    float second;
    bool displaces;
  };
  for (const Case& c : {Case{20.0f, false}, Case{20.5f, false}, Case{21.0f, true}}) {
    Marker first({0, 10, 0}, TargetableObject::kAllied), second({0, 20, 0}, TargetableObject::kAllied);
    m_agent.SetThreat(19.5f);
    ASSERT_TRUE(m_targeting.EvaluatePotentialInterrupt(&first, AI::kDamageTaken));
    EXPECT_TRUE(m_targeting.TargetIsInterrupt());
    EXPECT_FLOAT_EQ(m_targeting.GetInterruptThreat(), 19.5f);
    m_agent.SetThreat(c.second);
    EXPECT_EQ(m_targeting.EvaluatePotentialInterrupt(&second, AI::kDamageTaken), c.displaces) << c.second;
    EXPECT_EQ(m_targeting.GetLastComputedTarget(), c.displaces ? &second : &first) << c.second;
    m_targeting.Reset();
  }
}

TEST_F(Targeting, AnInterruptHoldsItsTargetForLongerTheGreaterItsThreat) {
  struct Case {
    float threat, hold;  // seconds: 3.25 + 3.75 x threat / 100
  };
  for (const Case& c : {Case{0.0f, 3.25f}, Case{20.0f, 4.0f}, Case{100.0f, 7.0f}}) {
    Marker threat({0, 40, 0}, TargetableObject::kAllied);
    Marker better({0, 5, 0}, TargetableObject::kAllied);
    m_agent.SetThreat(c.threat);
    ASSERT_TRUE(m_targeting.EvaluatePotentialInterrupt(&threat, AI::kDamageTaken));
    m_targeting.Update(c.hold - 0.1f);
    EXPECT_EQ(m_targeting.ComputeBestTarget(), &threat) << c.threat;
    m_targeting.Update(0.2f);
    EXPECT_EQ(m_targeting.ComputeBestTarget(), &better) << c.threat;
    m_targeting.Reset();
  }
}

TEST_F(Targeting, NoisesNearMissesAndBeingSingledOutActOnlyOnAnAgentWithoutATarget) {
  for (AI::ThreatType kind : {AI::kNoiseHeard, AI::kNearMiss, AI::kSingledOut}) {
    Marker held({0, 10, 0}, TargetableObject::kAllied), threat({0, 3, 0}, TargetableObject::kAllied);
    m_agent.SetThreat(50.0f);
    m_targeting.SetCurrentTarget(&held, 90.0f, true);
    EXPECT_FALSE(m_targeting.EvaluatePotentialInterrupt(&threat, kind)) << kind;
    EXPECT_EQ(m_targeting.GetLastComputedTarget(), &held);
    m_targeting.Reset();
    EXPECT_TRUE(m_targeting.EvaluatePotentialInterrupt(&threat, kind)) << kind;
    EXPECT_EQ(m_targeting.GetLastComputedTarget(), &threat);
    m_targeting.Reset();
  }
  // Neither a comrade nor nothing is a threat.
  Marker comrade({0, 3, 0}, TargetableObject::kAxis);
  EXPECT_FALSE(m_targeting.EvaluatePotentialInterrupt(&comrade, AI::kNearMiss));
  EXPECT_FALSE(m_targeting.EvaluatePotentialInterrupt(nullptr, AI::kDamageTaken));
}

TEST_F(Targeting, TheWinnerOfASelectionLearnsThatItWasSingledOut) {
  Marker enemy({0, 10, 0}, TargetableObject::kAllied);
  TargetingSystem& theirs = enemy.Targeting(50.0f);
  ASSERT_EQ(Compute(), &enemy);
  EXPECT_EQ(theirs.GetLastComputedTarget(), &m_agent);
  EXPECT_TRUE(theirs.TargetIsInterrupt());
}

TEST_F(Targeting, ThePlayerWithinThreeAndAHalfMetresInterruptsAnEnemyFightingAFartherTarget) {
  Marker player({0, 3, 0}, TargetableObject::kAllied);
  player.SetThreat(0.0f);
  TargetingSystemPlayer playerTargeting;
  playerTargeting.Init(TargetableObject::kAllied, &player);
  m_agent.SetThreat(20.0f);  // an enemy within close range
  struct Case {
    CVector3 player;
    float current;  // distance of the target the agent fights
    bool interrupts;
  };
  for (const Case& c : {Case{{0, 3, 0}, 10.0f, true}, Case{{0, 3.6f, 0}, 10.0f, false}, Case{{0, 1.9f, 0}, 3.0f, true},
                        Case{{0, 3, 0}, 2.5f, false}}) {
    Marker fought({c.current, 0, 0}, TargetableObject::kAllied);
    m_targeting.SetCurrentTarget(&fought, 90.0f, true);
    player.MoveTo(c.player);
    playerTargeting.Update(1.0f);
    EXPECT_EQ(m_targeting.GetLastComputedTarget(), c.interrupts ? static_cast<TargetableObject*>(&player) : &fought)
        << c.player.y << " " << c.current;
    if (c.interrupts) {
      // Held for at least 3.25 s against the target it fought.
      m_targeting.Update(3.2f);
      EXPECT_EQ(m_targeting.ComputeBestTarget(), &player);
    }
    m_targeting.Reset();
  }
  // The player himself is never interrupted.
  EXPECT_FALSE(playerTargeting.EvaluatePotentialInterrupt(&m_agent, AI::kDamageTaken));
}

TEST_F(Targeting, RangeClassesSplitAtTwoAndThreeAndAHalfMetres) {
  struct Case {
    float distance;
    int32_t range;
  };
  for (const Case& c : {Case{0.0f, 0}, Case{2.0f, 0}, Case{2.01f, 1}, Case{3.5f, 1}, Case{3.51f, 2}}) {
    Marker target({0, c.distance, 0}, TargetableObject::kAllied);
    EXPECT_EQ(m_targeting.ComputeTargetRange(&target), c.range) << c.distance;
  }
  EXPECT_EQ(m_targeting.ComputeTargetRange(nullptr), TargetingSystem::kRangeFar);
}

// An agent stepped one tick at a time converts the tick to seconds a little short of
// the once-a-frame gate, so it recomputes every other tick; two ticks a frame recompute
// every frame.
TEST_F(Targeting, TheAgentsTickConversionReachesTheOnceAFrameGateEveryOtherTick) {
  EXPECT_LT(kAgentSecondsPerTick, kSecondsPerTick);
  struct Case {
    float ticks;
    bool recomputesNextStep;
  };
  for (const Case& c : {Case{1.0f, false}, Case{2.0f, true}}) {
    Marker enemy({0, 10, 0}, TargetableObject::kAllied);
    ASSERT_EQ(Compute(), &enemy);
    enemy.MoveTo({0, 60, 0});  // out of range: a recomputation finds it unseen
    m_targeting.Update(c.ticks * kAgentSecondsPerTick);
    m_targeting.ComputeBestTarget();
    EXPECT_EQ(m_targeting.IsCurrentTargetVisible(), !c.recomputesNextStep) << c.ticks;
    m_targeting.Update(c.ticks * kAgentSecondsPerTick);
    m_targeting.ComputeBestTarget();
    EXPECT_FALSE(m_targeting.IsCurrentTargetVisible()) << c.ticks;
    m_targeting.Reset();
  }
}

TEST_F(Targeting, AtLowResolutionAFakeEnemyAppearsAheadOnceNoneHasBeenSeenForFiveSeconds) {
  m_targeting.Update(4.0f);
  EXPECT_EQ(m_targeting.ComputeBestTargetLowRes(), nullptr);
  m_targeting.Update(1.5f);
  TargetableObject* fake = m_targeting.ComputeBestTargetLowRes();
  ASSERT_NE(fake, nullptr);
  EXPECT_TRUE(fake->IsFake());
  EXPECT_TRUE(m_targeting.IsUsingFakeTarget());
  EXPECT_EQ(fake->GetTargetTeam(), TargetableObject::kAllied);
  CVector3 ground;
  fake->GetGroundLocation(ground);
  EXPECT_NEAR(ground.z, 1.2f, 1e-6f);
  EXPECT_NEAR(std::hypot(ground.x, ground.y), 5.5f, 1e-5f);
  // Within 5 degrees of straight ahead (+y, no squad).
  EXPECT_LE(std::fabs(std::atan2(-ground.x, ground.y)), 0.0872665f + 1e-6f);
  // The next full selection lets the fake go first.
  Marker enemy({0, 30, 0}, TargetableObject::kAllied);
  EXPECT_EQ(Compute(), &enemy);
  EXPECT_FALSE(m_targeting.IsUsingFakeTarget());
}

TEST_F(Targeting, ARangeThatIsNoDistanceIsMendedToNone) {
  struct Case {
    float range, mended;
  };
  for (const Case& c :
       {Case{40.0f, 40.0f}, Case{0.0f, 0.0f}, Case{-5.0f, 0.0f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
        Case{std::numeric_limits<float>::infinity(), 0.0f}}) {
    TargetingSystem targeting;
    targeting.Init(TargetableObject::kAxis, c.range, &m_agent, nullptr);
    EXPECT_EQ(targeting.GetMaxRange(), c.mended) << c.range;
  }
  // With no range nothing at all is in range.
  TargetingSystem blind;
  blind.Init(TargetableObject::kAxis, std::numeric_limits<float>::quiet_NaN(), &m_agent, nullptr);
  Marker enemy({0, 1, 0}, TargetableObject::kAllied);
  EXPECT_FALSE(blind.TestTarget(&enemy, false));
}

TEST_F(Targeting, ATankCrewScoresAsTanksSeeGivesNoBonusAndLetsAnUnseenTargetGoAtOnce) {
  TankTargetingSystem tank;
  tank.Init(TargetableObject::kAxis, 50.0f, &m_agent, nullptr);
  Marker rifleman({0, 10, 0}, TargetableObject::kAllied);
  Marker gunner({0, -30, 0}, TargetableObject::kAllied);
  gunner.SetTankBonus(100.0f);
  tank.Update(kNextFrame);
  EXPECT_EQ(tank.ComputeBestTarget(), &gunner);
  EXPECT_FLOAT_EQ(tank.GetTargetScore(), 170.0f);
  EXPECT_EQ(Compute(), &rifleman);  // the soldier's own choice
  // No bonus for the current target: a challenger half a metre closer takes over.
  gunner.SetTankBonus(0.0f);
  rifleman.MoveTo({0, 20.5f, 0});
  gunner.MoveTo({0, -20, 0});
  tank.SetCurrentTarget(&rifleman, 79.5f, true);
  tank.Update(kNextFrame);
  EXPECT_EQ(tank.ComputeBestTarget(), &gunner);
  // Out of range, the target is let go on the first selection that sees nothing.
  rifleman.MoveTo({0, 60, 0});
  gunner.MoveTo({0, -60, 0});
  tank.Update(kNextFrame);
  EXPECT_EQ(tank.ComputeBestTarget(), nullptr);
}

}  // namespace targeting_system_test
