// The action a placed animation trigger queues: at the soldier's fixed-fire rig it
// queues the package's enter, action and exit steps it was asked for, the action step
// held for its time, and is done after one run; without that rig it queues nothing.

#include <memory>

#include "ai/tactics/AmbientICSTactic.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/tactics/PlayAnimation.h"
#include "ai/agent/SoldierAI.h"
#include "core/GameTicks.h"
#include "tests/ai/RigFixture.h"

namespace play_animation_test {
namespace {

using namespace AI::RuntimeRig;
using namespace navtest;

// PlayAnimation is run directly on a soldier, and the actions it leaves in his queue are read
// back. The level holds one fixed-fire rig, which counts only once a test hands it to the
// soldier's rig controller. Each queued step is a stationary action that carries its step id as
// protocol, the animation package, a duration in frames and whether it releases the rig at its
// end.
const std::vector<std::string> kLevel = {
    "rigdefinition Post type=FixedFire radius=1 protocols=fixed-fire",
    "rig PostA Post 10 10 0 0",
};

class PlayAnimations : public RigFixture {
 protected:
  void SetUp() override {
    RigFixture::SetUp();
    ASSERT_TRUE(Import(Floor()));
    LoadRigs(kLevel);
    agent.Init(nullptr, 0, 0);
  }
  // The agent is a member and outlives TearDown, so his actions and rig are let go while the base
  // fixture is still up.
  void TearDown() override {
    agent.Actions().ClearActionList();
    agent.GetRigController().DestroyCurrentRig();
    RigFixture::TearDown();
  }
  SoldierAI agent;
};

TEST_F(PlayAnimations, QueuesTheStepsAskedForAtTheFixedFireRig) {
  struct Case {
    bool enter, action, exit;
    float hold;
    std::vector<uint32_t> steps;
    float actionFrames;
  };
  // The hold is given in seconds and expected in frames. In the last case the hold of 5 seconds
  // shows up nowhere, because no action step is queued to carry it.
  const Case cases[] = {
      {true, true, true, 2.0f, {PlayAnimation::kEnterStep, AI::AmbientICSTactic::kActionStep, AI::AmbientICSTactic::kExitStep},
       2.0f * kTicksPerSecond},  // 119.88 frames
      {false, true, false, 0.0f, {AI::AmbientICSTactic::kActionStep}, 0.0f},
      {true, false, true, 5.0f, {PlayAnimation::kEnterStep, AI::AmbientICSTactic::kExitStep}, 0.0f},
  };
  for (const Case& c : cases) {
    agent.GetRigController().SetRig(LoadedRig("PostA"));
    PlayAnimation play(c.hold, c.enter, c.action, c.exit, 0x55);
    // False means the action is finished, though the steps it queued are still waiting.
    EXPECT_FALSE(play.Run(1.0f, &agent));
    ASSERT_EQ(agent.Actions().GetNumActions(), static_cast<int>(c.steps.size()));
    for (size_t i = 0; i < c.steps.size(); ++i) {
      auto* step = static_cast<CStationaryAction*>(agent.Actions().GetAction(static_cast<int>(i)));
      ASSERT_EQ(step->GetType(), CStationaryAction::kType);
      EXPECT_EQ(step->GetProtocol(), c.steps[i]);
      EXPECT_EQ(step->GetAnimPackage(), 0x55u);
      // Only the exit step gives up the rig, so the second case queues nothing that releases it.
      EXPECT_EQ(step->GetReleaseRigOnEnd(), c.steps[i] == AI::AmbientICSTactic::kExitStep);
      const float frames = c.steps[i] == AI::AmbientICSTactic::kActionStep ? c.actionFrames : 0.0f;
      EXPECT_FLOAT_EQ(step->GetDuration(), frames);
    }
    // The next case counts its steps from an empty queue.
    agent.Actions().ClearActionList();
  }
}

// PostA is loaded here too, but the soldier was never given it.
TEST_F(PlayAnimations, WithoutAFixedFireRigNothingPlays) {
  PlayAnimation play(1.0f, true, true, true, 0x55);
  EXPECT_FALSE(play.Run(1.0f, &agent));
  EXPECT_EQ(agent.Actions().GetNumActions(), 0);
}

}  // namespace
}  // namespace play_animation_test
