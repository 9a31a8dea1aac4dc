// A stationary action at a rig: it locks a free rig for the agent (with a lock event)
// and plays on a rig another controller holds without taking it; it needs a package
// and a protocol; it plays until its cycle ends, for its duration in timed mode, or
// forever when held; its end gives the rig back; the anchor policy follows the rig's
// type; a cinematic scene holds the rig while its animation plays; and an action asked
// to turn to its target moves the rig halfway toward the approach point and faces it.

#include <memory>

#include "ai/tactics/CCinematicAction.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/rigs/RigController.h"
#include "ai/rigs/RigEvents.h"
#include "ai/agent/SoldierAI.h"
#include "core/MathFun.h"
#include "core/NameCrc.h"
#include "tests/ai/RigFixture.h"
#include "tests/ai/StandingTarget.h"

namespace stationary_action_test {
namespace {

using namespace AI::RuntimeRig;
using namespace navtest;

const std::vector<std::string> kLevel = {
    "rigdefinition Cover type=Cover radius=1 protocols=cover,path",
    "rig CoverA Cover 10 10 0 0",
    "rig CoverB Cover 20 10 0 0",
};

class StationaryActions : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    ASSERT_TRUE(Import(Floor()));
    LoadRigs(kLevel);
    agent.Init(nullptr, 0, 0);
  }
  void TearDown() override {
    agent.Actions().ClearActionList();
    agent.GetRigController().DestroyCurrentRig();
    RigFixture::TearDown();
  }
  SoldierAI agent;
};

TEST_F(StationaryActions, AFreeRigIsLockedForTheAgentAndAHeldOneIsPlayedWithoutTakingIt) {
  EventLogReceiver log;
  IRigInstance* rig = LoadedRig("CoverA");
  rig->SetEventReceiver(&log);
  {
    CStationaryAction action;
    action.SetAction(&agent, rig, 0x1234, 0x55);
    EXPECT_EQ(rig->GetLockedBy(), &agent.GetRigController());
    EXPECT_EQ(log.events, std::vector<uint32_t>{RigLockEvent::kUID});
  }
  // The action's end gave the rig back: the agent does not stand on it.
  EXPECT_EQ(rig->GetLockedBy(), nullptr);
  RigController other;
  other.LockRig(rig);
  log.events.clear();
  CStationaryAction action;
  action.SetAction(&agent, rig, 0x1234, 0x55);
  EXPECT_EQ(rig->GetLockedBy(), &other);
  EXPECT_TRUE(log.events.empty());
  EXPECT_TRUE(action.Run(1.0f, &agent));
  EXPECT_EQ(agent.GetRigController().GetRig(), rig) << "the rig becomes the agent's when it plays";
  other.UnLockRig(rig);
  rig->SetEventReceiver(nullptr);
}

TEST_F(StationaryActions, AnActionNeedsAPackageAndAProtocol) {
  struct Case {
    uint32_t protocol, package;
    bool valid;
  };
  for (const Case& c : {Case{0x1234, 0x55, true}, Case{0, 0x55, false}, Case{0x1234, 0, false}}) {
    CStationaryAction action;
    action.SetAction(&agent, nullptr, c.protocol, c.package);
    EXPECT_EQ(action.VerifyAction(), c.valid) << c.protocol << " " << c.package;
    EXPECT_EQ(action.GetProtocol(), c.protocol);
  }
}

TEST_F(StationaryActions, PlayingEndsWithTheCycleTheDurationOrNeverWhenHeld) {
  // Timed: 30 frames at one frame an update, whatever the animation does.
  CStationaryAction timed;
  timed.SetAction(&agent, LoadedRig("CoverA"), 0x1234, 0x55);
  timed.SetDuration(30.0f);
  int frames = 1;
  while (timed.Run(1.0f, &agent)) {
    ++frames;
    if (frames == 10) timed.OnPlaybackCycleEnd();
    ASSERT_LT(frames, 100);
  }
  EXPECT_EQ(frames, 30);
  // Untimed: the cycle's end ends it.
  CStationaryAction once;
  once.SetAction(&agent, LoadedRig("CoverA"), 0x1234, 0x55);
  EXPECT_TRUE(once.Run(1.0f, &agent));
  EXPECT_TRUE(once.IsBusy());
  once.OnPlaybackCycleEnd();
  EXPECT_FALSE(once.Run(1.0f, &agent));
  EXPECT_FALSE(once.IsBusy());
  // Held: restarted after each cycle, never finished by itself.
  CStationaryAction held;
  held.SetAction(&agent, LoadedRig("CoverA"), 0x1234, 0x55);
  held.SetHold(true);
  for (int cycle = 0; cycle < 3; ++cycle) {
    EXPECT_TRUE(held.Run(1.0f, &agent));
    held.OnPlaybackCycleEnd();
    EXPECT_TRUE(held.IsBusy());
  }
  EXPECT_TRUE(held.Run(1.0f, &agent));
  EXPECT_TRUE(held.IsPlaying()) << "the animation started again";
}

TEST_F(StationaryActions, AnActionThatReleasesItsRigOnItsEndLeavesTheAgentWithout) {
  IRigInstance* rig = LoadedRig("CoverB");
  {
    CStationaryAction action;
    action.SetAction(&agent, rig, 0x1234, 0x55);
    action.SetReleaseRigOnEnd(true);
    action.Run(1.0f, &agent);
    EXPECT_EQ(agent.GetRigController().GetRig(), rig);
  }
  EXPECT_EQ(agent.GetRigController().GetRig(), nullptr);
  EXPECT_EQ(rig->GetLockedBy(), nullptr);
  // Without the flag the agent keeps the rig he stands on.
  {
    CStationaryAction action;
    action.SetAction(&agent, rig, 0x1234, 0x55);
    action.Run(1.0f, &agent);
  }
  EXPECT_EQ(agent.GetRigController().GetRig(), rig);
  EXPECT_EQ(rig->GetLockedBy(), &agent.GetRigController());
}

TEST_F(StationaryActions, ACinematicSceneTakesTheRigAndLastsWhileItsAnimationPlays) {
  IRigInstance* rig = LoadedRig("CoverA");
  {
    CCinematicAction scene;
    scene.SetAction(&agent, rig, 0x1234, 0);
    EXPECT_EQ(scene.GetAnimPackage(), rig->GetAnimPackage(0));
    EXPECT_EQ(rig->GetLockedBy(), &agent.GetRigController());
    EXPECT_TRUE(scene.Run(1.0f, &agent));
    EXPECT_EQ(agent.GetRigController().GetRig(), rig);
    EXPECT_TRUE(scene.IsBusy());
    scene.OnPlaybackCycleEnd();
    EXPECT_FALSE(scene.IsBusy()) << "the queue removes it before it would run again";
    scene.SetReleaseRigOnEnd(true);
  }
  EXPECT_EQ(agent.GetRigController().GetRig(), nullptr);
  EXPECT_EQ(rig->GetLockedBy(), nullptr);
}

TEST(StationaryAnchors, ThePolicyAndTheEveryFrameAnchorFollowTheRigType) {
  struct Case {
    uint32_t type;
    int32_t policy;
    bool everyFrame;
  };
  for (const Case& c : {Case{NameCrc("Cover"), 3, false}, Case{0xB6817D76, 1, false},
                        Case{NameCrc("HitReaction"), 0, false}, Case{NameCrc("Melee"), 3, true},
                        Case{NameCrc("AirDrop"), 3, true}, Case{0x7F596CE6, 3, true}, Case{0x12345678, 3, false}}) {
    EXPECT_EQ(CStationaryAction::AnchorPolicyOf(c.type), c.policy) << std::hex << c.type;
    EXPECT_EQ(CStationaryAction::IsReanchoredEveryFrame(c.type), c.everyFrame) << std::hex << c.type;
  }
}

using aitest::StandingTarget;

TEST_F(StationaryActions, TurnedToItsTargetTheRigMovesHalfwayToTheApproachPointAndFacesIt) {
  struct Case {
    CVector3 target;
    float approach;
    bool turn;
    CVector3 place;  // the rig's place after one run (it starts at 10, 10, facing +y)
    float headingDegrees;
  };
  const Case cases[] = {
      {CVector3(10, 20, 0), 2.0f, true, CVector3(10, 14, 0), 0.0f},
      {CVector3(20, 10, 0), 0.0f, true, CVector3(15, 10, 0), 270.0f},  // to the right: clockwise
      {CVector3(0, 10, 0), 4.0f, true, CVector3(7, 10, 0), 90.0f},
      {CVector3(10, 0, 0), 2.0f, true, CVector3(10, 6, 0), 180.0f},
      {CVector3(20, 20, 0), 0.0f, false, CVector3(10, 10, 0), 0.0f},  // not asked
      {CVector3(10, 10, 5), 1.0f, true, CVector3(10, 10, 0), 0.0f},   // straight above: no way to face
  };
  IRigInstance* rig = LoadedRig("CoverA");
  for (const Case& c : cases) {
    CMatrix start(true);
    start.SetPos(CVector3(10, 10, 0));
    rig->SetLocalToWorld(start);
    StandingTarget target(c.target);
    {
      CStationaryAction action;
      action.SetAction(&agent, rig, 0x1234, 0x55);
      action.SetTarget(&target);
      action.SetTurnToTarget(c.turn, c.approach);
      action.Run(1.0f, &agent);
      action.SetTarget(nullptr);
    }
    CVector3 place;
    rig->GetPosition(place);
    EXPECT_NEAR(place.x, c.place.x, 1e-4f) << c.target.x << " " << c.target.y;
    EXPECT_NEAR(place.y, c.place.y, 1e-4f) << c.target.x << " " << c.target.y;
    const float heading = rig->GetOrientation();
    const float wanted = kestrel::core::DegreesToRadians(c.headingDegrees);
    EXPECT_NEAR(-std::sin(heading), -std::sin(wanted), 1e-4f) << c.target.x << " " << c.target.y;
    EXPECT_NEAR(std::cos(heading), std::cos(wanted), 1e-4f) << c.target.x << " " << c.target.y;
    agent.GetRigController().SetRig(nullptr);
  }
  rig->SetLocalToWorld(CMatrix(true));
}

}  // namespace
}  // namespace stationary_action_test
