// The grenade reactions: the tactic answers only the request that names it while the
// grenade's danger spot lives (its weak reference empty once the spot is gone); after
// the reaction a target 29 degrees off the soldier's front is fired at at once and one
// 31 degrees off makes him turn 45 degrees first; failed escapes alternate between the
// two retry states; a grenade 3.5 m away may be walked to, one 3.6 m away never is;
// behind cover the soldier crouches only at a cover rig.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/agent/CStationaryAction.h"
#include "ai/tactics/CombatTactic.h"
#include "ai/agent/FireActions.h"
#include "ai/tactics/GrenadeReactionsTactic.h"
#include "ai/tactics/PickupGrenadeAction.h"
#include "ai/rigs/RigManager.h"
#include "core/MathRandom.h"
#include "objects/ObjectSteps.h"
#include "tests/ai/RigFixture.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticRegistration.h"
#include "core/MathFun.h"
#include "objects/HotSpotManager.h"
#include "objects/HotSpotPoint.h"
#include "tests/ai/WeaponFixture.h"

namespace grenade_reactions_tactic_test {
namespace {

using AI::Creative::GrenadeReactionsTactic;
using weapontest::WeaponControllers;

class SourceNode : public SceneNode {};

class GrenadeReactions : public WeaponControllers {
 protected:
  void TearDown() override {
    HotSpotManager::Instance()->Reset();
    WeaponControllers::TearDown();
  }
  GrenadeReactionsTactic& Tactic() { return *GrenadeReactionsTactic::GetInstance(); }
  // A grenade's spot at the place, found by the soldier, and his request in the state.
  HotSpotPoint* GrenadeSpot(const CVector3& at, uint32_t state) {
    auto* spot = new HotSpotPoint;
    EXPECT_TRUE(spot->Init(at, 5.0f, HotSpotPoint::kGrenade, 3.0f, &m_grenade, 0, false));
    Agent().GetHotSpotController()->ComputeBestHotSpot(Agent().GetPosition(), 0);
    Agent().SetRequestWord(0, GrenadeReactionsTactic::kRegistryKey);
    Agent().SetRequestWord(1, state);
    return spot;
  }
  void PlaceTarget(float distance, float degrees) {
    const float radians = degrees * kestrel::core::kDegreesToRadians;
    target.MoveTo(CVector3(-distance * std::sin(radians), distance * std::cos(radians), 0.0f));
  }

  SourceNode m_grenade;
};

TEST_F(GrenadeReactions, TheRegistryKnowsTheOneTactic) {
  AI::RegisterTactics();
  EXPECT_EQ(TacticManager::GetTacticByCRC(0x08FC78A2), GrenadeReactionsTactic::GetInstance());
  EXPECT_STREQ(Tactic().GetName(), "Tactic:GrenadeReactionsTactic");
  EXPECT_TRUE(Tactic().IsInterruptible(nullptr));
}

TEST_F(GrenadeReactions, OnlyTheRequestNamingTheTacticIsAnsweredWhileTheSpotLives) {
  GrenadeSpot(CVector3(2, 0, 0), GrenadeReactionsTactic::kAfterReaction);
  Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
  Agent().SetRequestWord(0, 0x12345678);
  EXPECT_FALSE(Tactic().Eval(&Agent())) << "another tactic's request";
  Agent().SetRequestWord(0, GrenadeReactionsTactic::kRegistryKey);
  ASSERT_TRUE(Tactic().Eval(&Agent()));
  EXPECT_EQ(Agent().Actions().GetAction(0)->GetProtocol(), GrenadeReactionsTactic::kIdleAfterReaction)
      << "no enemy: he crouches idle";
  Agent().Actions().ClearActionList();
  Agent().SetRequestWord(1, 0x1);
  EXPECT_FALSE(Tactic().Eval(&Agent())) << "a state of no reaction";
  Agent().SetRequestWord(1, GrenadeReactionsTactic::kGrenadeBehindCover);
  EXPECT_FALSE(Tactic().Eval(&Agent())) << "behind cover without a cover rig";
  Agent().SetRequestWord(1, GrenadeReactionsTactic::kAfterReaction);
  HotSpotManager::Instance()->Reset();
  EXPECT_EQ(Agent().GetHotSpotController()->GetLastComputedHotSpot(), nullptr) << "the weak reference is empty";
  EXPECT_FALSE(Tactic().Eval(&Agent()));
}

TEST_F(GrenadeReactions, AfterTheReactionATargetPast30DegreesIsTurnedToFirst) {
  struct Case {
    float degrees;
    uint32_t turn;  // 0: he fires at once
  };
  Rifle().SetAmmo(30, 60);
  for (const Case& c : {Case{29.0f, 0}, Case{-29.0f, 0}, Case{31.0f, CombatTactic::kStandTurnLeft45},
                        Case{-31.0f, CombatTactic::kStandTurnRight45}}) {
    PlaceTarget(8.0f, c.degrees);
    Wait(0.0f);
    GrenadeSpot(CVector3(0, -3, 0), GrenadeReactionsTactic::kAfterReaction);
    ASSERT_TRUE(Tactic().Eval(&Agent())) << c.degrees;
    const AIAction* first = Agent().Actions().GetAction(0);
    ASSERT_NE(first, nullptr) << c.degrees;
    if (c.turn != 0) {
      EXPECT_EQ(first->GetProtocol(), c.turn) << c.degrees;
    } else {
      bool fires = false;
      for (int i = 0; i < Agent().Actions().GetNumActions(); ++i) {
        fires = fires || Agent().Actions().GetAction(i)->GetType() == CFireAction::kType;
      }
      EXPECT_TRUE(fires) << c.degrees;
    }
    EXPECT_EQ(Agent().GetRequestWord(1), GrenadeReactionsTactic::kAfterReaction);
    Agent().Actions().ClearActionList();
    HotSpotManager::Instance()->Reset();
  }
}

TEST_F(GrenadeReactions, FailedEscapesAlternateBetweenTheTwoRetries) {
  // Nowhere to run to: every escape fails.
  HotSpotPoint* spot = GrenadeSpot(CVector3(2, 0, 0), GrenadeReactionsTactic::kGrenadeSeen);
  const uint32_t expected[] = {GrenadeReactionsTactic::kRetryFirstSide, GrenadeReactionsTactic::kRetryOtherSide,
                               GrenadeReactionsTactic::kRetryFirstSide};
  for (const uint32_t state : expected) {
    EXPECT_FALSE(GrenadeReactionsTactic::GetClear(&Agent(), spot));
    EXPECT_EQ(Agent().GetRequestWord(1), state);
  }
  // The tactic itself spends its evaluation on the retry.
  EXPECT_TRUE(Tactic().Eval(&Agent()));
  EXPECT_EQ(Agent().GetRequestWord(1), GrenadeReactionsTactic::kRetryOtherSide);
}

}  // namespace
}  // namespace grenade_reactions_tactic_test

namespace grenade_reach_test {
namespace {

using AI::Creative::GrenadeReactionsTactic;
using namespace navtest;

class AgentNode : public SceneNode {};

constexpr uint32_t kSpotRigKind = 0x588D66D7u;

// The AI's rig step for danger spots: a rig of the kind's definition at the spot.
AI::RuntimeRig::IRigInstance* CreateSpotRig(uint32_t kind, const CVector3& at) {
  AI::RuntimeRig::IRigInstance* rig = AI::RuntimeRig::RigManager::GetSingleton()->CreateRig(kind);
  if (rig == nullptr) return nullptr;
  CMatrix placement(true);
  placement.SetPos(at);
  rig->SetLocalToWorld(placement);
  return rig;
}
void DestroySpotRig(AI::RuntimeRig::IRigInstance* rig) { AI::RuntimeRig::RigManager::GetSingleton()->DestroyRig(rig); }

class GrenadeReach : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    ASSERT_TRUE(Import(Corridor()));
    LoadRigs({"rigdefinition @" + std::to_string(kSpotRigKind) + " type=GrenadeSpot radius=0.5",
              "rigentry @" + std::to_string(kSpotRigKind) + " 0,-0.6,0"});
    HotSpotManager::Instance()->InitClass();
    m_savedSteps = kestrel::objects::g_steps;
    kestrel::objects::g_steps.createHotSpotRig = &CreateSpotRig;
    kestrel::objects::g_steps.destroyHotSpotRig = &DestroySpotRig;
    m_agent.Init(&m_node, 0, 0);
    CMatrix place(true);
    place.SetPos(CVector3(20, 2, 0));
    m_node.SetTMLocalToWorld(place);
  }
  void TearDown() override {
    m_agent.Actions().ClearActionList();
    m_agent.GetPathfinderController().ClearSolution();
    m_agent.GetRigController().DestroySpecialRigs();
    HotSpotManager::Instance()->Reset();
    kestrel::objects::g_steps = m_savedSteps;
    RigFixture::TearDown();
  }
  // A seed whose first draw keeps the soldier from running clear at once.
  static uint32_t SeedThatStays() {
    for (uint32_t seed = 1;; ++seed) {
      MathFunSRandom(seed);
      if (MathFunRandomReal(0.0f, 1.0f) <= GrenadeReactionsTactic::kRunClearAbove) return seed;
    }
  }
  // Whether the queue holds a kick or a pick-up of the grenade.
  bool GoesForTheGrenade() {
    for (int i = 0; i < m_agent.Actions().GetNumActions(); ++i) {
      const AIAction* action = m_agent.Actions().GetAction(i);
      if (action->GetType() == PickupGrenadeAction::kType || action->GetProtocol() == GrenadeReactionsTactic::kKick) {
        return true;
      }
    }
    return false;
  }

  kestrel::objects::Steps m_savedSteps;
  AgentNode m_node;
  AgentNode m_grenade;
  SoldierAI m_agent;
};

TEST_F(GrenadeReach, AGrenadeWithin3Point5MetresMayBeWalkedToOne3Point6MetresAwayNever) {
  struct Case {
    float distance;
    bool goes;
  };
  for (const Case& c : {Case{3.4f, true}, Case{3.6f, false}, Case{4.5f, false}}) {
    auto* spot = new HotSpotPoint;
    ASSERT_TRUE(spot->Init(CVector3(20 + c.distance, 2, 0), 5.0f, HotSpotPoint::kGrenade, 3.0f, &m_grenade,
                           kSpotRigKind, true));
    ASSERT_NE(spot->GetRig(), nullptr);
    m_agent.GetHotSpotController()->ComputeBestHotSpot(m_agent.GetPosition(), 0);
    m_agent.SetRequestWord(0, GrenadeReactionsTactic::kRegistryKey);
    m_agent.SetRequestWord(1, GrenadeReactionsTactic::kGrenadeSeen);
    MathFunSRandom(SeedThatStays());
    EXPECT_TRUE(GrenadeReactionsTactic::GetInstance()->Eval(&m_agent)) << c.distance;
    EXPECT_EQ(GoesForTheGrenade(), c.goes) << c.distance;
    if (c.goes) {
      EXPECT_EQ(m_agent.GetRequestWord(1), GrenadeReactionsTactic::kAfterReaction);
    }
    m_agent.Actions().ClearActionList();
    m_agent.GetRigController().DestroySpecialRigs();
    HotSpotManager::Instance()->Reset();
  }
}

}  // namespace
}  // namespace grenade_reach_test
