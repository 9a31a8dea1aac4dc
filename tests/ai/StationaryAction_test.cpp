// A stationary action at a rig: it locks a free rig for the agent (with a lock event)
// and plays on a rig another controller holds without taking it; it needs a package
// and a protocol; it plays until its cycle ends, for its duration in timed mode, or
// forever when held; its end gives the rig back; the anchor policy follows the rig's
// type; and a cinematic scene holds the rig while its animation plays.

#include <memory>

#include "ai/CCinematicAction.h"
#include "ai/CStationaryAction.h"
#include "ai/RigController.h"
#include "ai/RigEvents.h"
#include "ai/SoldierAI.h"
#include "core/NameCrc.h"
#include "tests/ai/RigFixture.h"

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

}  // namespace
}  // namespace stationary_action_test
