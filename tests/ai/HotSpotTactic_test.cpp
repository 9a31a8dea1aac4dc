// The flight from danger spots: a soldier inside a spot's radius runs to a point half a
// metre beyond it (the centre itself when he stands on it), one on the radius or in
// the metre-wide ring outside it crouches and waits, one farther out is left alone, and
// a spot that does not cover his squad place is ignored even with him inside it; the
// soldier's weak reference to the spot he found reads empty once the spot is gone.

#include <gtest/gtest.h>

#include "ai/agent/CLocomotionAction.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/tactics/HotSpotTactic.h"
#include "ai/agent/PathfinderController.h"
#include "ai/rigs/RigController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticRegistration.h"
#include "objects/HotSpotManager.h"
#include "objects/HotSpotPoint.h"
#include "scene/SceneNode.h"
#include "tests/ai/RigFixture.h"

namespace hot_spot_tactic_test {
namespace {

using namespace navtest;

class AgentNode : public SceneNode {};

class HotSpotFlight : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    ASSERT_TRUE(Import(Corridor()));
    HotSpotManager::Instance()->InitClass();
    m_agent.Init(&m_node, 0, 0);
    PlaceSoldier(CVector3(20, 2, 0));
  }
  void TearDown() override {
    m_agent.SetSquadMemberController(nullptr);
    m_agent.Actions().ClearActionList();
    m_agent.GetPathfinderController().ClearSolution();
    m_agent.GetRigController().DestroySpecialRigs();
    HotSpotManager::Instance()->Reset();
    RigFixture::TearDown();
  }
  void PlaceSoldier(const CVector3& at) {
    CMatrix place(true);
    place.SetPos(at);
    m_node.SetTMLocalToWorld(place);
  }
  static HotSpotPoint* Spot(const CVector3& at, float radius) {
    auto* spot = new HotSpotPoint;
    EXPECT_TRUE(spot->Init(at, radius, HotSpotPoint::kGrenade, 5.0f, nullptr, 0, false));
    return spot;
  }
  HotSpotTactic& Tactic() { return *HotSpotTactic::GetInstance(); }

  AgentNode m_node;
  SoldierAI m_agent;
};

TEST_F(HotSpotFlight, TheRegistryKnowsTheOneTactic) {
  AI::RegisterTactics();
  EXPECT_EQ(TacticManager::GetTacticByCRC(0x6609028C), HotSpotTactic::GetInstance());
  EXPECT_STREQ(Tactic().GetName(), "Tactic:HotSpotTactic");
  EXPECT_TRUE(Tactic().IsInterruptible(nullptr));
}

TEST_F(HotSpotFlight, TheSoldierFleesFromInsideWaitsInTheRingAndIgnoresTheRest) {
  enum Answer { kDeclines, kFlees, kWaits };
  struct Case {
    const char* what;
    float spotX;  // the spot, radius 3, on the corridor's middle line; the soldier at x = 20
    Answer answer;
  };
  const Case cases[] = {
      {"inside", 18.0f, kFlees},
      {"exactly on the radius", 17.0f, kWaits},
      {"in the ring outside", 16.2f, kWaits},
      {"beyond the ring", 15.5f, kDeclines},
  };
  for (const Case& c : cases) {
    Spot(CVector3(c.spotX, 2, 0), 3.0f);
    const bool accepted = Tactic().Eval(&m_agent);
    EXPECT_EQ(accepted, c.answer != kDeclines) << c.what;
    const AIAction* first = m_agent.Actions().GetAction(0);
    if (c.answer == kDeclines) {
      EXPECT_EQ(first, nullptr) << c.what;
    } else if (c.answer == kWaits) {
      ASSERT_NE(first, nullptr) << c.what;
      EXPECT_EQ(first->GetProtocol(), HotSpotTactic::kWaitPose) << c.what;
    } else {
      ASSERT_NE(first, nullptr) << c.what;
      ASSERT_EQ(first->GetType(), CLocomotionAction::kType) << c.what;
      // Half a metre beyond the radius, away from the centre.
      const CVector3 goal = static_cast<const CLocomotionAction*>(first)->GetPoints().back();
      EXPECT_NEAR(goal.x, c.spotX + 3.5f, 0.01f) << c.what;
      EXPECT_NEAR(goal.y, 2.0f, 0.01f) << c.what;
    }
    m_agent.Actions().ClearActionList();
    HotSpotManager::Instance()->Reset();
  }
}

TEST_F(HotSpotFlight, ASpotThatDoesNotCoverTheSquadPlaceIsIgnored) {
  GpsMemberController member;
  m_agent.SetSquadMemberController(&member);
  Spot(CVector3(19, 2, 0), 3.0f);
  member.SetMicroObjective(CVector3(30, 2, 0));
  EXPECT_FALSE(Tactic().Eval(&m_agent)) << "his place lies outside the danger";
  EXPECT_EQ(m_agent.Actions().GetNumActions(), 0);
  member.SetMicroObjective(CVector3(21, 2, 0));
  EXPECT_TRUE(Tactic().Eval(&m_agent)) << "his place lies inside it";
}

TEST_F(HotSpotFlight, TheSafePointLiesBeyondTheFleeDistanceOrOnTheCentre) {
  struct Case {
    const char* what;
    CVector3 soldier;
    CVector3 expected;
  };
  const CVector3 centre(18, 2, 0);
  const Case cases[] = {
      {"away from the centre", CVector3(20, 2, 0), CVector3(21.5f, 2, 0)},
      {"the other way", CVector3(16, 2, 0), CVector3(14.5f, 2, 0)},
      {"0.2 m from the centre counts as on it", CVector3(18.2f, 2, 0), centre},
  };
  for (const Case& c : cases) {
    PlaceSoldier(c.soldier);
    const CVector3 safe = HotSpotTactic::GetSafePosition(&m_agent, centre, 3.5f);
    EXPECT_NEAR(safe.x, c.expected.x, 0.01f) << c.what;
    EXPECT_NEAR(safe.y, c.expected.y, 0.01f) << c.what;
  }
}

TEST_F(HotSpotFlight, TheSoldiersReferenceToASpotReadsEmptyOnceTheSpotIsGone) {
  Spot(CVector3(19, 2, 0), 3.0f);
  ASSERT_TRUE(Tactic().Eval(&m_agent));
  ASSERT_NE(m_agent.GetHotSpotController()->GetLastComputedHotSpot(), nullptr);
  HotSpotManager::Instance()->Reset();
  EXPECT_EQ(m_agent.GetHotSpotController()->GetLastComputedHotSpot(), nullptr);
  EXPECT_FALSE(Tactic().Eval(&m_agent));
}

}  // namespace
}  // namespace hot_spot_tactic_test
