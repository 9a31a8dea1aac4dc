// Rounds of the demo level's bomb site (map variation 4) in a two-player split screen,
// played with input files: player 0 (the Allies, the bombers) steps into the site and
// holds the action button until the bomb is armed. Left alone, the fuse runs out, the
// bomb goes off, the Allies' only objective is done and the round end starts with the
// Allies as winners; five seconds later the round is recorded completed. Or player 1
// (the Axis) defuses it and the round goes on. Each played twice alike.

#include <gtest/gtest.h>

#include <vector>

#include "script/BombSiteFactory.h"
#include "script/BombSiteStateMachine.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/SplitScreenRound.h"

namespace bomb_site_round {

constexpr int kFrames = 500;
constexpr uint8_t kBombSiteVariation = 4;

struct RoundFrame {
  bool planting = false;
  bool planted = false;
  bool defusing = false;
  bool armed = false;
  float plantTimer = 0.0f;
  bool roundEnded = false;
  bool levelCompleted = false;
};

struct Round {
  std::vector<RoundFrame> frames;
  int sites = 0;
  bool wonHere = false;
  int winningTeamField = 0;
};

// The level's one bomb site; null when the variation made none.
BombSiteStateMachine* TheSite() {
  for (TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    BSObject* object = *it != nullptr ? (*it)->GetBSObject() : nullptr;
    if (object != nullptr && object->GetClassId() == BombSiteStateMachine::kClassId) {
      return static_cast<BombSiteStateMachine*>(object->GetStateMachine(0));
    }
  }
  return nullptr;
}

Round PlayRound(const char* player1Input) {
  Round run;
  kestrel::test::SplitScreenRound round(
      {kBombSiteVariation, {KESTREL_SOURCE_DIR "/tests/app/bomb_player0_input.txt", player1Input}, {}, 0.0f});
  run.sites = BombSiteFactory::GetNumSites();
  BombSiteStateMachine* site = TheSite();
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    RoundFrame seen;
    if (site != nullptr) {
      const BombSiteStateData& data = site->GetData();
      seen.planting = &site->GetState() == &data.planting;
      seen.planted = site->IsBombInPlantedState();
      seen.defusing = &site->GetState() == &data.defusing;
      seen.armed = data.armed;
      seen.plantTimer = data.plantTimer;
    }
    seen.roundEnded = kestrel::test::SplitScreenRound::RoundEnded();
    seen.levelCompleted = kestrel::test::SplitScreenRound::LevelCompleted();
    run.frames.push_back(seen);
  }
  run.wonHere = site != nullptr && g_pWinningStateMachine == site;
  run.winningTeamField = round.Core().GetWinningTeam();
  return run;
}

TEST(BombSiteRound, TheAlliesPlantTheBombItGoesOffAndTheyWinTheRoundTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(first.sites, 1) << "the variation's one bomb site";

  int planting = -1, armed = -1, ended = -1, completed = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    const RoundFrame& seen = first.frames[frame];
    if (planting < 0 && seen.planting) planting = frame;
    if (armed < 0 && seen.armed) armed = frame;
    if (ended < 0 && seen.roundEnded) ended = frame;
    if (completed < 0 && seen.levelCompleted) completed = frame;
  }
  ASSERT_GE(planting, 50) << "the button is pressed at frame 50";
  // Two seconds of holding (120 ticks, two a frame) arm the bomb.
  EXPECT_EQ(armed, planting + 60);
  // Five seconds of fuse later it goes off and the round end starts.
  ASSERT_GT(ended, armed);
  EXPECT_NEAR(ended - armed, 150, 2);
  ASSERT_GT(completed, ended);
  EXPECT_TRUE(first.wonHere);
  EXPECT_EQ(first.winningTeamField, 1);

  const Round second = PlayRound(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(second.frames[frame].planting, first.frames[frame].planting) << frame;
    EXPECT_EQ(second.frames[frame].armed, first.frames[frame].armed) << frame;
    EXPECT_EQ(second.frames[frame].plantTimer, first.frames[frame].plantTimer) << frame;
    EXPECT_EQ(second.frames[frame].roundEnded, first.frames[frame].roundEnded) << frame;
    EXPECT_EQ(second.frames[frame].levelCompleted, first.frames[frame].levelCompleted) << frame;
  }
}

// Player 1 (the Axis, the defenders) walks in while the bomb is being planted and,
// once it is armed, holds the button: the plant timer runs back to 0 at the planting
// rate, the bomb is disarmed, the site is back to not planted and the round goes on
// past the time the fuse would have ended it.
TEST(BombSiteRound, TheAxisDefuseTheArmedBombAndTheRoundGoesOnTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const char* defuser = KESTREL_SOURCE_DIR "/tests/app/bomb_player1_input.txt";
  const Round first = PlayRound(defuser);
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  int armed = -1, defusing = -1, disarmed = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    const RoundFrame& seen = first.frames[frame];
    if (armed < 0 && seen.armed) armed = frame;
    if (armed >= 0 && defusing < 0 && seen.defusing) defusing = frame;
    if (defusing >= 0 && disarmed < 0 && !seen.armed) disarmed = frame;
    EXPECT_FALSE(seen.roundEnded) << frame;
  }
  ASSERT_GT(armed, 0);
  ASSERT_GE(defusing, 120) << "the button is pressed at frame 120";
  // 120 ticks of plant run back at two a frame.
  EXPECT_EQ(disarmed, defusing + 60);
  EXPECT_FLOAT_EQ(first.frames[disarmed].plantTimer, 0.0f);
  EXPECT_FALSE(first.frames[disarmed].planted);
  EXPECT_FALSE(first.wonHere);

  const Round second = PlayRound(defuser);
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(second.frames[frame].defusing, first.frames[frame].defusing) << frame;
    EXPECT_EQ(second.frames[frame].armed, first.frames[frame].armed) << frame;
    EXPECT_EQ(second.frames[frame].plantTimer, first.frames[frame].plantTimer) << frame;
  }
}

}  // namespace bomb_site_round
