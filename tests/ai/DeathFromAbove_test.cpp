// The death-from-above tactic: a position serves only while the enemy lies strictly
// within 60 degrees of where it faces (59 accepted, 61 refused, either side, across
// the half turn), without an enemy the squad's threat direction decides; the search
// keeps the nearest serving position of a point that admits the soldier's groups;
// a soldier on a position that no longer faces the threat is let go; an empty clip
// reloaded whatever the timer says, a burst within 3 s of the last drop; the
// reset-timer step; the scripted tactics reached through the registry.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/agent/CStationaryAction.h"
#include "ai/tactics/CreativeManager.h"
#include "ai/rigs/CreativeRigPoint.h"
#include "ai/agent/FireActions.h"
#include "ai/tactics/DeathFromAboveTactic.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/tactics/LowResolutionAmbientICS.h"
#include "ai/tactics/ResetTimerAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticManager.h"
#include "ai/agent/TimerController.h"
#include "core/MathFun.h"
#include "scene/SceneNode.h"
#include "tests/ai/PointFixture.h"
#include "tests/ai/StandingTarget.h"
#include "tests/ai/WeaponFixture.h"

namespace death_from_above_test {
namespace {

using AI::Creative::DeathFromAboveTactic;
using AI::RuntimeRig::CreativeRigPoint;
using AI::RuntimeRig::IRigInstance;

float Radians(float degrees) { return degrees * kestrel::core::kDegreesToRadians; }

TEST(DeathFromAboveFacing, AnEnemyStrictlyWithinSixtyDegreesOfThePositionsFacingServes) {
  struct Case {
    float heading;      // to the enemy, degrees
    float orientation;  // of the position, degrees
    bool serves;
  };
  const Case cases[] = {
      {59.0f, 0.0f, true},     {61.0f, 0.0f, false},    {-59.0f, 0.0f, true},  {-61.0f, 0.0f, false},
      {0.0f, 0.0f, true},      {120.0f, 60.0f, false},  {119.0f, 60.0f, true},
      {-170.0f, 150.0f, true},  // 40 degrees apart across the half turn
      {-140.0f, 150.0f, false},  // 70 degrees apart across it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeathFromAboveTactic::IsWithinFacingLimit(Radians(c.heading), Radians(c.orientation)), c.serves)
        << c.heading << " from " << c.orientation;
  }
}

class AgentNode : public SceneNode {};

const std::vector<std::string> kPosition = {"rigdefinition @0xDCAD68D1 type=DeathFromAbove radius=1",
                                            "rigentry @0xDCAD68D1 0,-1,0", "rigexit @0xDCAD68D1 0,-1,0"};

// A soldier at (20, 15) facing +y in a squad whose place is (20, 20) (threshold 6,
// positions searched within 9), and an enemy he may be given.
class DeathFromAbove : public navtest::PointFixture {
 protected:
  void SetUp() override {
    PointFixture::SetUp();
    CreativeRigPoint::InitClass();
    CMatrix place(true);
    place.SetPos(CVector3(20, 15, 0));
    m_node.SetTMLocalToWorld(place);
    m_agent.Init(&m_node, 0, 0);
    auto* member = new GpsMemberController();
    ASSERT_NE(member, nullptr);
    member->SetMicroObjective(CVector3(20, 20, 0));
    m_agent.SetSquadMemberController(member);
  }
  void TearDown() override {
    m_agent.Targeting().SetCurrentTarget(nullptr, 0.0f, false);
    m_agent.Actions().ClearActionList();
    m_agent.GetRigController().ActionSetRig(nullptr, false);
    m_agent.LeaveSquad();
    m_agent.GetRigController().DestroySpecialRigs();
    PointFixture::TearDown();
  }
  // Positions at (20, 22) and (20, 26), facing `facing` degrees.
  void PlacePositions(float facing, const char* filter = nullptr) {
    const std::string heading = std::to_string(facing);
    const std::string more = filter != nullptr ? std::string(" Filter=list:") + filter : "";
    LoadPoints(kPosition,
               {"Near CreativeRigPoint 20 22 0 " + heading + " RuntimeRig=named:0xDCAD68D1 StartActive=int:1" + more,
                "Far CreativeRigPoint 20 26 0 " + heading + " RuntimeRig=named:0xDCAD68D1 StartActive=int:1" + more});
  }
  // The enemy 10 from the near position, `degrees` off its facing (positive to the
  // left).
  void PlaceEnemy(float facing, float degrees) {
    const float heading = Radians(facing + degrees);
    m_enemy.MoveTo(CVector3(20.0f - 10.0f * std::sin(heading), 22.0f + 10.0f * std::cos(heading), 0.0f));
    m_agent.Targeting().SetCurrentTarget(&m_enemy, 100.0f, true);
  }
  // Turns the point's rig to face the heading (degrees), where it stands.
  static void Face(const char* name, float degrees) {
    IRigInstance* rig = RigOf(name);
    ASSERT_NE(rig, nullptr) << name;
    CVector3 at;
    rig->GetPosition(at);
    const float h = Radians(degrees);
    CMatrix matrix(true);
    matrix.SetRight(CVector3(std::cos(h), std::sin(h), 0.0f));
    matrix.SetFront(CVector3(-std::sin(h), std::cos(h), 0.0f));
    matrix.SetUp(CVector3(0.0f, 0.0f, 1.0f));
    matrix.SetPos(at);
    rig->SetLocalToWorld(matrix);
  }
  static IRigInstance* RigOf(const char* name) {
    TriggerObject* trigger = Trigger(name);
    const CreativeRigPoint* point = CreativeRigPoint::Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
    return point != nullptr ? point->GetRig() : nullptr;
  }

  AgentNode m_node;
  SoldierAI m_agent;
  aitest::StandingTarget m_enemy{CVector3(0, 0, 0)};
};

TEST_F(DeathFromAbove, TheNearestPositionFacingTheEnemyWithinFiftyNineDegreesIsChosenAndSixtyOneIsRefused) {
  struct Case {
    float facing;
    float enemyOff;  // degrees off the facing
    bool found;
  };
  PlacePositions(30.0f);
  ASSERT_NE(RigOf("Near"), nullptr);
  for (const Case& c : {Case{30, 59, true}, Case{30, -59, true}, Case{30, 61, false}, Case{30, -61, false}}) {
    PlaceEnemy(c.facing, c.enemyOff);
    IRigInstance* rig = nullptr;
    EXPECT_EQ(DeathFromAboveTactic::SelectRigLocation(&m_agent, &rig), c.found) << c.enemyOff;
    if (c.found) {
      EXPECT_EQ(rig, RigOf("Near")) << c.enemyOff;
    }
  }
}

TEST_F(DeathFromAbove, WithoutAnEnemyTheSquadsThreatDirectionDecides) {
  // Outside a squad behaviour the threat direction is 0 (along +y).
  PlacePositions(0.0f);
  struct Case {
    float facing;
    bool found;
  };
  for (const Case& c : {Case{59, true}, Case{-59, true}, Case{61, false}, Case{179, false}}) {
    Face("Near", c.facing);
    Face("Far", c.facing);
    IRigInstance* rig = nullptr;
    EXPECT_EQ(DeathFromAboveTactic::SelectRigLocation(&m_agent, &rig), c.found) << c.facing;
  }
}

TEST_F(DeathFromAbove, APointWhoseFilterLeavesOutTheSoldiersGroupsIsNeverChosen) {
  PlacePositions(0.0f, "0x51");
  IRigInstance* rig = nullptr;
  EXPECT_FALSE(DeathFromAboveTactic::SelectRigLocation(&m_agent, &rig));  // he has no groups
}

TEST_F(DeathFromAbove, ASoldierOnAPositionThatNoLongerFacesTheThreatIsLetGo) {
  PlacePositions(0.0f);
  IRigInstance* rig = RigOf("Near");
  ASSERT_NE(rig, nullptr);
  m_agent.GetRigController().ActionSetRig(rig, true);
  ASSERT_EQ(m_agent.GetRigController().GetRig(), rig);
  struct Case {
    float facing;
    bool used;
  };
  for (const Case& c : {Case{61, false}, Case{-61, false}, Case{59, true}}) {
    Face("Near", c.facing);
    m_agent.Actions().ClearActionList();
    EXPECT_EQ(DeathFromAboveTactic::GetInstance()->Eval(&m_agent), c.used) << c.facing;
    EXPECT_EQ(m_agent.Actions().GetNumActions() > 0, c.used) << c.facing;
  }
  // Used: the tactic's timers are the soldier's.
  EXPECT_EQ(m_agent.GetTimerController()->GetTacticId(), DeathFromAboveTactic::kTimerTacticId);
  EXPECT_EQ(m_agent.GetTimerController()->GetNumTimers(), DeathFromAboveTactic::kTimerCount);
}

TEST_F(DeathFromAbove, TheResetTimerStepRestartsItsTimerAndEndsAtOnce) {
  AI::TimerController& timers = *m_agent.GetTimerController();
  timers.TrackTimers(DeathFromAboveTactic::kTimerTacticId, DeathFromAboveTactic::kTimerCount);
  timers.UpdateTimers(600.0f);
  ASSERT_GT(timers.GetTimer(0), 3.0f);
  ResetTimerAction none;
  EXPECT_FALSE(none.Run(1.0f, &m_agent));
  EXPECT_GT(timers.GetTimer(0), 3.0f) << "no index: nothing is reset";
  ResetTimerAction reset;
  reset.SetTimerIndex(0);
  EXPECT_EQ(reset.GetType(), 0x52544141u);  // "RTAA"
  EXPECT_FALSE(reset.Run(1.0f, &m_agent));
  EXPECT_EQ(timers.GetTimer(0), 0.0f);
}

// An armed soldier at his position, his enemy in sight.
class DeathFromAboveTurns : public weapontest::WeaponControllers {
 protected:
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> types;
    for (int i = 0; i < Agent().Actions().GetNumActions(); ++i) types.push_back(Agent().Actions().GetAction(i)->GetType());
    return types;
  }
  void SinceLastDrop(float seconds) {
    AI::TimerController& timers = *Agent().GetTimerController();
    timers.TrackTimers(DeathFromAboveTactic::kTimerTacticId, DeathFromAboveTactic::kTimerCount);
    timers.ResetTimer(0);
    timers.UpdateTimers(seconds * kTicksPerSecond);
  }
};

TEST_F(DeathFromAboveTurns, AnEmptyClipIsReloadedWhateverTheTimerSays) {
  for (float seconds : {0.0f, 1.0f, 10.0f}) {
    Agent().Actions().ClearActionList();
    Rifle().SetAmmo(0, 60);
    SinceLastDrop(seconds);
    EXPECT_TRUE(DeathFromAboveTactic::UseDeathFromAbove(&Agent(), nullptr));
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{CStationaryAction::kType, CWeaponAction::kType, ResetTimerAction::kType}))
        << seconds;
    EXPECT_EQ(Agent().Actions().GetAction(0)->GetProtocol(), DeathFromAboveTactic::kReload) << seconds;
  }
}

TEST_F(DeathFromAboveTurns, WithinThreeSecondsOfTheLastDropHeFiresAtAnEnemyInSight) {
  for (float seconds : {0.0f, 1.5f, 2.9f}) {
    Agent().Actions().ClearActionList();
    Rifle().SetAmmo(30, 60);
    SinceLastDrop(seconds);
    ASSERT_TRUE(Agent().Targeting().IsCurrentTargetVisible());
    EXPECT_TRUE(DeathFromAboveTactic::UseDeathFromAbove(&Agent(), nullptr));
    ASSERT_EQ(Queued(), (std::vector<uint32_t>{CStationaryAction::kType, CFireAction::kType})) << seconds;
    EXPECT_EQ(Agent().Actions().GetAction(0)->GetProtocol(), DeathFromAboveTactic::kPopUp);
    const AIAction* pose = Agent().Actions().GetAction(1)->GetLinkedAction();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->GetProtocol(), DeathFromAboveTactic::kFiringLoop);
    EXPECT_EQ(static_cast<const CStationaryAction*>(pose)->GetTarget(), &target);
  }
}

TEST(ScriptedTactics, TheRegistryPassesNamesItDoesNotKnowToTheScriptedTacticsManager) {
  ASSERT_TRUE(AI::Creative::Manager::InitClass());
  struct Case {
    const char* key;
    ITactic* tactic;
    const char* name;
    bool interruptible;
  };
  const Case cases[] = {
      {"DeathFromAboveTactic", DeathFromAboveTactic::GetInstance(), "Tactic:DeathFromAboveTactic", true},
      {"LowResolutionAmbientICS", AI::Creative::LowResolutionAmbientICS::GetInstance(),
       "Tactic:LowResolutionAmbientICS", false},
  };
  for (const Case& c : cases) {
    ITactic* tactic = TacticManager::GetTacticByCRC(kestrel::tools::LevelStreamId(c.key));
    ASSERT_EQ(tactic, c.tactic) << c.key;
    EXPECT_STREQ(tactic->GetName(), c.name);
    EXPECT_EQ(tactic->IsInterruptible(nullptr), c.interruptible) << c.key;
  }
  EXPECT_EQ(AI::Creative::Manager::GetSingleton()->GetTactic(kestrel::tools::LevelStreamId("CoverPointTactic")),
            nullptr);
}

}  // namespace
}  // namespace death_from_above_test
