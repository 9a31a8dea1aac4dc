// The ambient in-context-scene tactic: a free scene of the soldier's groups near his
// squad place is chosen (one held by another, or whose point leaves out his groups,
// never), the search starting at a random one, the scene's steps as its point stands (idle while it waits for play; the
// action, then the exit giving the rig back unless the point keeps him), the low
// resolution going on only with a held scene, and the two registry instances.

#include <gtest/gtest.h>

#include <set>

#include "ai/tactics/AmbientICSTactic.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/TacticRegistration.h"
#include "ai/agent/TimerController.h"
#include "core/MathRandom.h"
#include "scene/SceneNode.h"
#include "tests/ai/PointFixture.h"

namespace ambient_ics_tactic_test {
namespace {

using AI::AmbientICSTactic;
using AI::RuntimeRig::IRigInstance;

TEST(AmbientICSInstances, ThePlainInstanceMayBeInterruptedAndTheVariantMayNot) {
  AI::RegisterTactics();
  struct Case {
    uint32_t key;
    AmbientICSTactic* tactic;
    bool interruptible;
  };
  for (const Case& c : {Case{0x9505EC2E, AmbientICSTactic::GetInstance(), true},
                        Case{0x26BCCC8D, AmbientICSTactic::GetVariantInstance(), false}}) {
    EXPECT_EQ(TacticManager::GetTacticByCRC(c.key), c.tactic);
    EXPECT_STREQ(c.tactic->GetName(), "Tactic:AmbientICSTactic");
    EXPECT_EQ(c.tactic->IsInterruptible(nullptr), c.interruptible);
  }
  EXPECT_NE(AmbientICSTactic::GetInstance(), AmbientICSTactic::GetVariantInstance());
}

class AgentNode : public SceneNode {};

const std::vector<std::string> kBench = {"rigdefinition Bench type=@0x7F250622 radius=1 protocols=ics",
                                         "rigentry Bench 0,-1,0", "rigexit Bench 0,-1,0"};

// A soldier at (20, 12) in a squad whose place is (20, 20) (threshold 6).
class AmbientScenes : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    CMatrix place(true);
    place.SetPos(CVector3(20, 12, 0));
    m_node.SetTMLocalToWorld(place);
    m_agent.Init(&m_node, 0, 0);
    auto* member = new GpsMemberController();
    ASSERT_NE(member, nullptr);
    member->SetMicroObjective(CVector3(20, 20, 0));
    m_agent.SetSquadMemberController(member);
  }
  void TearDown() override {
    m_agent.Actions().ClearActionList();
    m_agent.GetRigController().ActionSetRig(nullptr, false);
    m_agent.LeaveSquad();
    m_agent.GetRigController().DestroySpecialRigs();
    PointFixture::TearDown();
  }
  // The protocols queued, in order.
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> protocols;
    for (int i = 0; i < m_agent.Actions().GetNumActions(); ++i) {
      protocols.push_back(m_agent.Actions().GetAction(i)->GetProtocol());
    }
    return protocols;
  }

  AgentNode m_node;
  SoldierAI m_agent;
  AI::RuntimeRig::RigController m_other;
};

TEST_F(AmbientScenes, AFreeSceneOfTheSoldiersGroupsIsChosenAndNoOther) {
  LoadPoints(kBench, {"Open ICSPoint 22 20 0 0 RuntimeRig=text:Bench StartActive=int:1",
                      "Closed ICSPoint 18 20 0 0 RuntimeRig=text:Bench StartActive=int:1 Filter=list:0x51"});
  IRigInstance* open = Ics("Open")->GetRig();
  ASSERT_NE(open, nullptr);
  IRigInstance* chosen = nullptr;
  EXPECT_TRUE(AmbientICSTactic::SelectRig(&m_agent, &chosen));
  EXPECT_EQ(chosen, open) << "the other scene admits only group 0x51";
  m_other.ActionLockRig(open);
  EXPECT_FALSE(AmbientICSTactic::SelectRig(&m_agent, &chosen)) << "the open scene is held";
  m_other.ActionUnLockRig(open);
}

TEST_F(AmbientScenes, TheSearchStartsAtARandomSceneSoSoldiersSpreadOverThem) {
  // The start is the draw times one less than the count, truncated: of three scenes
  // the search starts at the first or the second.
  LoadPoints(kBench, {"West ICSPoint 18 20 0 0 RuntimeRig=text:Bench StartActive=int:1",
                      "Middle ICSPoint 20 21 0 0 RuntimeRig=text:Bench StartActive=int:1",
                      "East ICSPoint 22 20 0 0 RuntimeRig=text:Bench StartActive=int:1"});
  std::set<IRigInstance*> chosen;
  for (int seed = 1; seed <= 8; ++seed) {
    MathFunSRandom(seed);
    IRigInstance* rig = nullptr;
    ASSERT_TRUE(AmbientICSTactic::SelectRig(&m_agent, &rig)) << seed;
    chosen.insert(rig);
  }
  EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(AmbientScenes, TheScenesStepsFollowItsPoint) {
  LoadPoints(kBench, {"Waits ICSPoint 22 20 0 0 RuntimeRig=text:Bench StartActive=int:1 WaitForPlay=int:1",
                      "Plays ICSPoint 24 20 0 0 RuntimeRig=text:Bench StartActive=int:1",
                      "Keeps ICSPoint 26 20 0 0 RuntimeRig=text:Bench StartActive=int:1 Loop=int:1"});
  struct Case {
    const char* point;
    std::vector<uint32_t> steps;
  };
  const Case cases[] = {
      {"Waits", {AmbientICSTactic::kIdleStep}},
      {"Plays", {AmbientICSTactic::kActionStep, AmbientICSTactic::kExitStep}},
      {"Keeps", {AmbientICSTactic::kActionStep}},
  };
  for (const Case& c : cases) {
    m_agent.Actions().ClearActionList();
    EXPECT_TRUE(AmbientICSTactic::PlayICS(&m_agent, Ics(c.point)->GetRig(), true));
    EXPECT_EQ(Queued(), c.steps) << c.point;
    const AIAction* last = m_agent.Actions().GetLastAction();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(static_cast<const CStationaryAction*>(last)->GetReleaseRigOnEnd(), c.steps.size() == 2) << c.point;
  }
}

TEST_F(AmbientScenes, AtLowResolutionOnlyAHeldSceneGoesOn) {
  LoadPoints(kBench, {"Plays ICSPoint 22 20 0 0 RuntimeRig=text:Bench StartActive=int:1"});
  AmbientICSTactic& tactic = *AmbientICSTactic::GetInstance();
  EXPECT_FALSE(tactic.EvalLowResolution(&m_agent));
  EXPECT_EQ(m_agent.Actions().GetNumActions(), 0);
  m_agent.GetRigController().ActionSetRig(Ics("Plays")->GetRig(), true);
  EXPECT_TRUE(tactic.EvalLowResolution(&m_agent));
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{AmbientICSTactic::kActionStep, AmbientICSTactic::kExitStep}));
  EXPECT_EQ(m_agent.GetTimerController()->GetTacticId(), AmbientICSTactic::kTimerTacticId);
}

}  // namespace
}  // namespace ambient_ics_tactic_test
