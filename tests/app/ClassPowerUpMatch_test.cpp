// The class power-up of the demo level's split-screen match (map variation 0), as the
// game loop plays it: player 0, put in it, has his class upgraded at once and the
// power-up hides; player 1, put in it while it is hidden, waits inside and is upgraded
// when it shows again 3 seconds later, without leaving; 3 seconds after that it shows
// with nobody left to serve. Two runs give the same frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/PlayerMP/PlayerMP.h"
#include "scene/CScene.h"
#include "script/pickups/ClassPowerUpTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/SplitScreenRound.h"

namespace class_power_up_match {
namespace {

constexpr int kFrames = 200;  // past the second reshowing, about frame 186
constexpr int kFirstInFrame = 5;
constexpr int kSecondInFrame = 20;
const CVector3 kFirstPlace(-21.0f, -20.0f, 0.0f);
const CVector3 kSecondPlace(-19.0f, -20.0f, 0.0f);

PlayerMP* MatchPlayer(int index) {
  SceneNode* avatar = CScene::g_scene.GetAvatar(index);
  return avatar != nullptr ? SceneNodeCast<PlayerMP>(avatar) : nullptr;
}

ClassPowerUpTrigger* MatchClassPowerUp() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == "MatchClassPowerUp") return ClassPowerUpTrigger::Of((*trigger)->GetBSObject());
  }
  return nullptr;
}

struct PowerUpFrame {
  bool upgraded[2] = {false, false};
  bool available = false;
  int waiting = 0;
  std::string state;
  bool operator==(const PowerUpFrame&) const = default;
};

std::vector<PowerUpFrame> TwoPlayersInThePowerUp() {
  kestrel::test::SplitScreenRoundSetup setup;
  setup.inputs = {kestrel::test::kStillInput, kestrel::test::kStillInput};
  kestrel::test::SplitScreenRound round(setup);
  std::vector<PowerUpFrame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    PlayerMP* players[2] = {MatchPlayer(0), MatchPlayer(1)};
    ClassPowerUpTrigger* trigger = MatchClassPowerUp();
    if (players[0] == nullptr || players[1] == nullptr || trigger == nullptr) break;
    if (frame == kFirstInFrame) kestrel::test::PoseAvatar(*players[0], kFirstPlace, 0.0f);
    if (frame == kSecondInFrame) kestrel::test::PoseAvatar(*players[1], kSecondPlace, 0.0f);
    round.PlayFrame();
    PowerUpFrame seen;
    for (int index = 0; index < 2; ++index) seen.upgraded[index] = players[index]->IsClassUpgraded();
    seen.available = trigger->IsAvailable();
    seen.waiting = trigger->GetNumWaiting();
    seen.state = trigger->GetStateName();
    frames.push_back(seen);
  }
  return frames;
}

TEST(ClassPowerUpMatch, TheFirstPlayerInIsUpgradedAndTheOneWaitingInsideWhenItShowsAgain) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<PowerUpFrame> first = TwoPlayersInThePowerUp();
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(first[kFirstInFrame - 1].available);
  EXPECT_EQ(first[kFirstInFrame - 1].state, "Active");
  EXPECT_FALSE(first[kFirstInFrame - 1].upgraded[0]);
  int firstUpgraded = -1;
  for (int frame = 0; frame < kFrames && firstUpgraded < 0; ++frame) {
    if (first[frame].upgraded[0]) firstUpgraded = frame;
  }
  ASSERT_GE(firstUpgraded, kFirstInFrame);
  EXPECT_LE(firstUpgraded, kFirstInFrame + 3);
  EXPECT_FALSE(first[firstUpgraded].available);
  EXPECT_EQ(first[firstUpgraded].state, "WaitingBeforeReactivate");
  // Player 1 waits inside while it is hidden.
  const PowerUpFrame& waiting = first[kSecondInFrame + 10];
  EXPECT_FALSE(waiting.upgraded[1]);
  EXPECT_EQ(waiting.waiting, 1);
  // 3 seconds after the first grant (180 ticks, 90 frames of two) it shows again and
  // serves him at once: it hides again for the next 3 seconds.
  int second = -1;
  for (int frame = kSecondInFrame; frame < kFrames && second < 0; ++frame) {
    if (first[frame].upgraded[1]) second = frame;
  }
  ASSERT_GT(second, 0);
  EXPECT_NEAR(second - firstUpgraded, 90, 2);
  EXPECT_EQ(first[second].waiting, 0);
  EXPECT_FALSE(first[second].available);
  EXPECT_EQ(first[second].state, "WaitingBeforeReactivate");
  // 3 seconds later it shows again with nobody left to serve.
  EXPECT_TRUE(first.back().available);
  EXPECT_EQ(first.back().state, "Active");
  EXPECT_TRUE(first.back().upgraded[0]);

  EXPECT_TRUE(first == TwoPlayersInThePowerUp());
}

}  // namespace
}  // namespace class_power_up_match
