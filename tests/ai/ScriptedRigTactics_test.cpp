// The small scripted tactics: a scene ahead taken past the dot threshold of 0.45 by
// the plain tactic and by distance (anything not behind) by its variant, a
// stand-and-fire point past 0.85; the idle of each objective stance; a soldier
// vanishing within his squad's threshold of his place only; the registry's names.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/tactics/CreativeManager.h"
#include "ai/tactics/DistanceBasedLocomotionICSTactic.h"
#include "ai/tactics/FixedFireIdleTactic.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/tactics/LocomotionICSTactic.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/StandAndFireICSTactic.h"
#include "ai/agent/TacticManager.h"
#include "ai/tactics/VanishOnArrivalTactic.h"
#include "core/MathFun.h"
#include "scene/SceneNode.h"
#include "tests/ai/PointFixture.h"

namespace scripted_rig_tactics_test {
namespace {

using namespace AI::Creative;
using AI::RuntimeRig::IRigInstance;

TEST(ScriptedRigTactics, TheRegistryKnowsEachByItsName) {
  ASSERT_TRUE(Manager::InitClass());
  struct Case {
    const char* key;
    ITactic* tactic;
  };
  const Case cases[] = {
      {"LocomotionICSTactic", LocomotionICSTactic::GetInstance()},
      {"DistanceBasedLocomotionICSTactic", DistanceBasedLocomotionICSTactic::GetInstance()},
      {"StandAndFireICSTactic", StandAndFireICSTactic::GetInstance()},
      {"FixedFireIdleTactic", FixedFireIdleTactic::GetInstance()},
      {"VanishOnArrivalTactic", VanishOnArrivalTactic::GetInstance()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TacticManager::GetTacticByCRC(kestrel::tools::LevelStreamId(c.key)), c.tactic) << c.key;
    EXPECT_EQ(std::string(c.tactic->GetName()), std::string("Tactic:") + c.key);
    EXPECT_TRUE(c.tactic->IsInterruptible(nullptr)) << c.key;
  }
}

TEST(ScriptedRigTactics, EachObjectiveStanceHasItsIdleAndAnyOtherStandsIdle) {
  struct Case {
    int32_t stance;
    uint32_t idle;
  };
  for (const Case& c : {Case{0, 0xC2F8E197}, Case{1, 0xDBE167FA}, Case{2, 0x671209F5}, Case{3, 0xF6A7F405},
                        Case{4, 0xC2F8E197}, Case{-1, 0xC2F8E197}}) {
    EXPECT_EQ(FixedFireIdleTactic::IdleOfStance(c.stance), c.idle) << c.stance;
  }
}

class AgentNode : public SceneNode {};

const std::vector<std::string> kRigs = {
    "rigdefinition Scene type=@0x7F250622 radius=0.5 protocols=ics", "rigentry Scene 0,-1,0", "rigexit Scene 0,-1,0",
    "rigdefinition StandFire type=@0xE5764C5C radius=0.5", "rigentry StandFire 0,-1,0", "rigexit StandFire 0,-1,0"};

// A soldier at (20, 10) in a squad whose place is (20, 30): his way runs along +y.
class ScriptedRigs : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    Place(CVector3(20, 10, 0));
    m_agent.Init(&m_node, 0, 0);
    m_member = new GpsMemberController();
    ASSERT_NE(m_member, nullptr);
    m_member->SetMicroObjective(CVector3(20, 30, 0));
    m_agent.SetSquadMemberController(m_member);
  }
  void TearDown() override {
    m_agent.Actions().ClearActionList();
    m_agent.LeaveSquad();
    m_agent.GetRigController().DestroySpecialRigs();
    PointFixture::TearDown();
  }
  void Place(const CVector3& at) {
    CMatrix place(true);
    place.SetPos(at);
    m_node.SetTMLocalToWorld(place);
  }
  // A point of the rig definition 5 from the soldier, the angle (degrees) off his way.
  static std::string PointLine(const std::string& name, const char* definition, float degrees) {
    const float a = degrees * kestrel::core::kDegreesToRadians;
    return name + " ICSPoint " + std::to_string(20.0f - 5.0f * std::sin(a)) + " " +
           std::to_string(10.0f + 5.0f * std::cos(a)) + " 0 0 RuntimeRig=text:" + definition;
  }

  AgentNode m_node;
  SoldierAI m_agent;
  GpsMemberController* m_member = nullptr;
};

TEST_F(ScriptedRigs, ASceneAheadIsTakenPastTheDotThresholdAndByDistanceWhenNotBehind) {
  struct Case {
    const char* point;
    const char* definition;
    float degrees;  // off the way: cos gives the dot product
    bool plain;     // LocomotionICSTactic (0.45), StandAndFireICSTactic (0.85)
    bool nearest;   // the distance-based choice
  };
  const Case cases[] = {
      {"Sideways", "Scene", 90.0f, false, true},      // dot 0
      {"Half", "Scene", 60.0f, true, true},            // dot 0.5
      {"Under", "Scene", 66.42f, false, true},         // dot 0.4
      {"Behind", "Scene", 120.0f, false, false},       // dot -0.5
      {"Shallow", "StandFire", 36.87f, false, true},   // dot 0.8
      {"Steep", "StandFire", 25.84f, true, true},      // dot 0.9
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(PointLine(c.point, c.definition, c.degrees));
  LoadPoints(kRigs, lines);
  for (const Case& c : cases) {
    Fire(c.point, ScriptMessage::kActivate);
    ASSERT_NE(Ics(c.point)->GetRig(), nullptr) << c.point;
    const bool scene = std::string(c.definition) == "Scene";
    const uint32_t type = scene ? 0x7F250622u : StandAndFireICSTactic::kRigType;
    const float threshold = scene ? LocomotionICSTactic::kAheadThreshold : StandAndFireICSTactic::kAheadThreshold;
    IRigInstance* rig = nullptr;
    EXPECT_EQ(LocomotionICSTactic::SelectRigAhead(&m_agent, type, threshold, false, &rig), c.plain) << c.point;
    EXPECT_EQ(LocomotionICSTactic::SelectRigAhead(&m_agent, type, threshold, true, &rig), c.nearest) << c.point;
    Fire(c.point, ScriptMessage::kDeactivate);
  }
}

TEST_F(ScriptedRigs, ASoldierVanishesOnlyWithinHisSquadsThresholdOfHisPlace) {
  // The threshold outside a squad behaviour is 6.
  struct Case {
    float y;
    bool arrived;
  };
  for (const Case& c : {Case{10.0f, false}, Case{23.9f, false}, Case{24.1f, true}, Case{30.0f, true}}) {
    Place(CVector3(20, c.y, 0));
    EXPECT_EQ(VanishOnArrivalTactic::GetInstance()->Eval(&m_agent), c.arrived) << c.y;
    EXPECT_EQ(VanishOnArrivalTactic::GetInstance()->EvalLowResolution(&m_agent), c.arrived) << c.y;
  }
  m_agent.LeaveSquad();
  EXPECT_FALSE(VanishOnArrivalTactic::HasArrived(&m_agent)) << "in no squad he has no place to reach";
}

}  // namespace
}  // namespace scripted_rig_tactics_test
