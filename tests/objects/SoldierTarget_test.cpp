// A soldier as the AI's target: his threat by kind, his score, his agent's state, a
// melee blow, and leaving play when he starts dying.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableSoldierObject.h"
#include "player/Player/Player.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/ArchetypeWriter.h"
#include "tools/writers/LevelStreamWriter.h"
#include "scene/DamageEvent.h"
#include "tests/ai/TargetFixture.h"
#include "tests/objects/SoldierTestSupport.h"

// This file's names stay its own when test files are compiled together.
namespace soldier_target_test {

using namespace soldier_test;
using target_test::Marker;

namespace {

// Hands generic damage without an attacker straight to the agent's health controller, so no
// bullet, hit box or body part changes the amount on the way in. It does not update the agent: a
// test that needs the consequences of a deadly hit has to call Update itself.
void Hurt(CSoldierObject& soldier, float amount) {
  DamageEvent damage;
  damage.InitializeAsGenericDamage(nullptr, &soldier, amount);
  soldier.GetAgent().GetHealthController().HandleEvent(damage, soldier.GetAgent());
}

// Each case has a fresh soldier, since the threat of damage taken depends on his last hit. That
// threat is 5 plus the hit: 50 gives 55, while 100 would give 105 and is capped at 100.
TEST_F(Soldiers, ASoldiersThreatByKindIsCappedAtAHundred) {
  struct Case {
    AI::ThreatType kind;
    float damage;  // the last hit, of a maximum health of 100
    float threat;
  };
  const Case cases[] = {
      {AI::kNoiseHeard, 0.0f, 2.0f},      {AI::kNearMiss, 0.0f, 1.0f},
      {AI::kDamageTaken, 0.0f, 5.0f},     {AI::kDamageTaken, 50.0f, 55.0f},
      {AI::kDamageTaken, 100.0f, 100.0f}, {AI::kSingledOut, 0.0f, 4.0f},
      {AI::kCloseEnemy, 0.0f, 20.0f},     {static_cast<AI::ThreatType>(5), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    CSoldierObject soldier;
    Prepare(soldier, CSoldierObject::kAxis);
    // With a maximum of 100, a hit's points and its percentage are the same number; the expected
    // threats rest on that.
    ASSERT_FLOAT_EQ(soldier.GetAgent().GetHealthController().GetMaxHealth(), 100.0f);
    // The cases without damage send no event, so kDamageTaken at 0 is asked of a soldier who was
    // not hit, and gives the bare 5.
    if (c.damage > 0.0f) Hurt(soldier, c.damage);
    const TargetableObject* target = SceneNodeCast<TargetableObject>(&soldier);
    EXPECT_FLOAT_EQ(target->EvaluateThreat(c.kind), c.threat) << c.kind << " " << c.damage;
  }
}

// The score falls by one for each unit of distance and stops at zero: 5 away gives 95, and 150
// away gives 0 rather than -50.
TEST_F(Soldiers, ASoldierScoresAHundredLessHisDistanceAndAnswersForHisAgent) {
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAllied);
  TargetableObject* target = SceneNodeCast<TargetableObject>(&soldier);
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->IsInTargetList());
  struct Case {
    float distance, score;
  };
  for (const Case& c : {Case{0.0f, 100.0f}, Case{5.0f, 95.0f}, Case{6.0f, 94.0f}, Case{150.0f, 0.0f}}) {
    // The soldier stands at the origin and the observer is moved along y alone, so his y is the
    // distance.
    Marker observer({0, c.distance, 0}, TargetableObject::kAxis);
    EXPECT_FLOAT_EQ(target->EvaluateScore(&observer), c.score) << c.distance;
    // Without a weapon the crews of tanks rate him the same.
    EXPECT_FLOAT_EQ(target->EvaluateScoreVersusTanks(&observer), c.score) << c.distance;
  }
  // The links must agree in both directions: the target leads to the agent's targeting system, and
  // that system names the same target as its owner. Both are compared by address.
  EXPECT_EQ(target->GetTargetingSystem(), &soldier.GetAgent().Targeting());
  EXPECT_EQ(soldier.GetAgent().Targeting().GetOwnerTarget(), target);
  EXPECT_EQ(soldier.GetAgent().Targeting().GetTeam(), TargetableObject::kAllied);
  EXPECT_EQ(target->GetRigController(), &soldier.GetAgent().GetRigController());
  EXPECT_FALSE(target->IsInRig());
  EXPECT_FLOAT_EQ(target->GetHealth(), 100.0f);
  EXPECT_EQ(target->GetAILOD(), 0);
  EXPECT_TRUE(target->CanMelee());
  EXPECT_FALSE(target->ShouldLeadTarget(nullptr));
}

// The attacker stands one unit behind the victim, who faces +y. The test asks that health drops
// and that the hit is recorded as melee, but does not fix how much of the 30 gets through.
TEST_F(Soldiers, AMeleeBlowReachesTheSoldierAsDamage) {
  CSoldierObject victim, attacker;
  Prepare(victim, CSoldierObject::kAxis);
  Prepare(attacker, CSoldierObject::kAllied);
  attacker.SetPosition(CVector3(0.0f, -1.0f, 0.0f));
  SceneNodeCast<TargetableObject>(&victim)->HandleMeleeHit(&attacker.GetAgent(), 30.0f);
  const AI::Life::Health& health = victim.GetAgent().GetHealthController();
  EXPECT_LT(health.GetHealth(), 100.0f);
  EXPECT_EQ(health.GetLastHit().GetDamageType(), DamageEvent::kMelee);
}

// Starting to die has two effects here: the soldier leaves the target list, and an enemy who had
// chosen him loses him.
TEST_F(Soldiers, ASoldierThatStartsDyingIsNoLongerATarget) {
  CSoldierObject soldier, enemy;
  Prepare(soldier, CSoldierObject::kAxis);
  Prepare(enemy, CSoldierObject::kAllied);
  TargetableObject* target = SceneNodeCast<TargetableObject>(&soldier);
  TargetingSystem& hunter = enemy.GetAgent().Targeting();
  // The target is set by hand, so neither a search nor a line of sight decides whether the hunter
  // has one.
  hunter.SetCurrentTarget(target, 90.0f, true);
  // 150 is more than the full health of 100, so this one hit is deadly.
  Hurt(soldier, 150.0f);
  // The agent's next update starts the death.
  soldier.GetAgent().Update(1.0f);
  EXPECT_TRUE(soldier.GetAgent().GetIsDying());
  EXPECT_FALSE(target->IsInTargetList());
  // The enemy's agent is not updated in this test, so his target is cleared by the soldier's
  // leaving and not by a new search of his own.
  EXPECT_EQ(hunter.GetLastComputedTarget(), nullptr);
}

// Three frames in a row: the player in view is chosen, the same player is kept behind a wall while
// nobody else is in range, and a visible ally then replaces him.
TEST_F(Soldiers, ASoldierChoosesTheVisiblePlayerAndKeepsHimUnseenBehindAWall) {
  TargetableObject::Reset();  // only this test's targets
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);
  SoldierAI& agent = soldier.GetAgent();
  TargetingSystem& targeting = agent.Targeting();
  // Sets the range to 40 by hand after Prepare, which takes in the player at 10 and the ally at 20
  // but not the ally at 60.
  targeting.Init(TargetableObject::kAxis, 40.0f, SceneNodeCast<TargetableObject>(&soldier), &agent);
  Player player;
  player.Health().Set(1.0f);
  player.SetPosition(CVector3(0.0f, 10.0f, 0.0f));
  CSoldierObject ally;
  Prepare(ally, CSoldierObject::kAllied);
  ally.SetPosition(CVector3(0.0f, -20.0f, 0.0f));
  ally.GetAgent().Targeting().Init(TargetableObject::kAllied, 40.0f, SceneNodeCast<TargetableObject>(&ally),
                                   &ally.GetAgent());
  // The agent is updated before the best target is asked for, so a wall added or an ally moved
  // between two calls counts in the next answer.
  const auto frame = [&] {
    agent.Update(2.0f);
    return targeting.ComputeBestTarget();
  };
  EXPECT_EQ(frame(), &player.GetTargetableObject());
  EXPECT_TRUE(targeting.IsCurrentTargetVisible());
  // 100 less the distance of 10. The ally at 20 would come to 80, so the player wins.
  EXPECT_FLOAT_EQ(targeting.GetTargetScore(), 90.0f);
  // The player is told he was singled out, but his own targeting never takes a target.
  EXPECT_EQ(player.GetTargetingSystem().GetLastComputedTarget(), nullptr);
  // The wall is centred at y 5 and reaches from 4.8 to 5.2, across the line to the player at y 10.
  // The ally is on the other side of the soldier, so it does not hide him.
  AddWall(CVector3(0.0f, 5.0f, 1.0f), CVector3(3.0f, 0.2f, 3.0f));
  ally.SetPosition(CVector3(0.0f, -60.0f, 0.0f));  // out of range
  EXPECT_EQ(frame(), &player.GetTargetableObject());
  EXPECT_FALSE(targeting.IsCurrentTargetVisible());
  EXPECT_FALSE(targeting.CheckLineOfSight(&player.GetTargetableObject()));
  // Back in range, the ally is seen and taken, and learns that he was singled out.
  ally.SetPosition(CVector3(0.0f, -20.0f, 0.0f));
  // By distance alone the player's 90 would still beat the ally's 80; the ally wins because the
  // player is hidden.
  EXPECT_EQ(frame(), SceneNodeCast<TargetableObject>(&ally));
  // The ally's agent is not updated here, so he has this target only because the soldier chose
  // him.
  EXPECT_EQ(ally.GetAgent().Targeting().GetLastComputedTarget(), SceneNodeCast<TargetableObject>(&soldier));
}

// A field of view of 90 degrees leaves 45 to each side, so 44 is inside and 46 outside. The range
// limit itself still counts: 30 is chosen and 30.5 is not.
TEST_F(Soldiers, ASoldierWithAnArchetypeChoosesOnlyEnemiesInsideHisFieldOfViewAndRange) {
  // The archetype has to be in place before Prepare, which is when the soldier takes it.
  ASSERT_TRUE(AI::Archetype::CArchetypeManager::InitClass());
  kestrel::tools::LevelStreamDescription description;
  kestrel::tools::LevelStreamResource rifleman;
  std::string error;
  ASSERT_TRUE(kestrel::tools::MakeArchetypeResource("Rifleman", {"fov=90", "range=30"}, rifleman, error)) << error;
  description.resources.push_back(rifleman);
  testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  TargetableObject::Reset();  // only this test's targets
  CSoldierObject soldier;
  Prepare(soldier, CSoldierObject::kAxis);  // takes the level's first archetype
  soldier.SetOrientation(0.0f);             // facing +y
  TargetingSystem& targeting = soldier.GetAgent().Targeting();
  // Shows that the archetype reached the targeting system before the cases below rely on its
  // range.
  ASSERT_FLOAT_EQ(targeting.GetMaxRange(), 30.0f);
  struct Case {
    float degrees;   // off his front, counter-clockwise
    float distance;  // metres
    bool chosen;
  };
  constexpr float kDegree = 3.14159265f / 180.0f;
  for (const Case& c :
       {Case{0.0f, 10.0f, true}, Case{44.0f, 10.0f, true}, Case{-44.0f, 10.0f, true}, Case{46.0f, 10.0f, false},
        Case{180.0f, 10.0f, false}, Case{0.0f, 30.0f, true}, Case{0.0f, 30.5f, false}}) {
    CSoldierObject enemy;
    Prepare(enemy, CSoldierObject::kAllied);
    // Turns +y counter-clockwise by the angle and scales it: 44 degrees at 10 gives about (-6.9,
    // 7.2, 0), and a negative angle lands on the +x side.
    enemy.SetPosition(CVector3(-std::sin(c.degrees * kDegree), std::cos(c.degrees * kDegree), 0.0f) * c.distance);
    soldier.GetAgent().Update(2.0f);
    EXPECT_EQ(targeting.ComputeBestTarget() != nullptr, c.chosen) << c.degrees << " " << c.distance;
    // The enemy dies with this pass of the loop, so the choice is dropped first and cannot carry
    // over into the next case.
    targeting.Reset();
  }
  // This test set the manager up itself; the shared fixture's TearDown does not shut it down.
  AI::Archetype::CArchetypeManager::Shutdown();
}

}  // namespace
}  // namespace soldier_target_test
