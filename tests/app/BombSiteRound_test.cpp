// Bomb-site rounds of the demo level in a two-player split screen, played with input
// files. Map variation 4 is a bomb run: the level start hands the bomb to the one
// Allied player (player 0); he steps into the site and holds the action button until
// the bomb is armed. Left alone, the fuse runs out, the bomb goes off and the round end
// starts with the Allies as winners; five seconds later the round is recorded
// completed. If player 1 (the Axis) defuses the armed bomb, the Axis win the round.
// Variation 12's site is no bomb run: a defused bomb leaves the site not planted and
// the round goes on. Each played twice alike.

#include <gtest/gtest.h>

#include <vector>

#include "script/objectives/BombSiteFactory.h"
#include "script/objectives/BombSiteStateMachine.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/SplitScreenRound.h"

namespace bomb_site_round {

constexpr int kFrames = 500;
constexpr uint8_t kBombRunVariation = 4;
constexpr uint8_t kBesVariation = 12;

struct RoundFrame {
  bool planting = false;
  bool planted = false;
  bool defusing = false;
  bool armed = false;
  bool defusersWon = false;
  float plantTimer = 0.0f;
  bool roundEnded = false;
  bool levelCompleted = false;
  // Teams of the avatars carrying the bomb.
  std::vector<int> carriers;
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
    if (object == nullptr || object->GetClassId() != BombSiteStateMachine::kClassId) continue;
    // The sites of other variations made nothing.
    if (auto* site = static_cast<BombSiteStateMachine*>(object->GetStateMachine(0))) return site;
  }
  return nullptr;
}

std::vector<int> BombCarriers() {
  std::vector<int> teams;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    const IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(i));
    if (avatar != nullptr && avatar->HasBomb()) teams.push_back(avatar->GetTeamEnum());
  }
  return teams;
}

Round PlayRound(uint8_t variation, const char* player1Input) {
  Round run;
  kestrel::test::SplitScreenRound round(
      {variation, {KESTREL_SOURCE_DIR "/tests/app/bomb_player0_input.txt", player1Input}, {}, 0.0f});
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
      seen.defusersWon = &site->GetState() == &data.defusersWin;
      seen.plantTimer = data.plantTimer;
    }
    seen.roundEnded = kestrel::test::SplitScreenRound::RoundEnded();
    seen.levelCompleted = kestrel::test::SplitScreenRound::LevelCompleted();
    seen.carriers = BombCarriers();
    run.frames.push_back(seen);
  }
  run.wonHere = site != nullptr && g_pWinningStateMachine == site;
  run.winningTeamField = round.Core().GetWinningTeam();
  return run;
}

// The first frame at which the field is set, -1 for none.
int FirstFrame(const Round& run, bool RoundFrame::*field) {
  for (size_t frame = 0; frame < run.frames.size(); ++frame) {
    if (run.frames[frame].*field) return static_cast<int>(frame);
  }
  return -1;
}

void ExpectAlike(const Round& first, const Round& second) {
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (size_t frame = 0; frame < first.frames.size(); ++frame) {
    const RoundFrame& a = first.frames[frame];
    const RoundFrame& b = second.frames[frame];
    EXPECT_EQ(b.planting, a.planting) << frame;
    EXPECT_EQ(b.defusing, a.defusing) << frame;
    EXPECT_EQ(b.armed, a.armed) << frame;
    EXPECT_EQ(b.defusersWon, a.defusersWon) << frame;
    EXPECT_EQ(b.plantTimer, a.plantTimer) << frame;
    EXPECT_EQ(b.roundEnded, a.roundEnded) << frame;
    EXPECT_EQ(b.levelCompleted, a.levelCompleted) << frame;
    EXPECT_EQ(b.carriers, a.carriers) << frame;
  }
  EXPECT_EQ(second.wonHere, first.wonHere);
  EXPECT_EQ(second.winningTeamField, first.winningTeamField);
}

TEST(BombSiteRound, TheAlliedCarrierPlantsTheBombItGoesOffAndTheAlliesWinTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound(kBombRunVariation, kestrel::test::kStillInput);
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(first.sites, 1) << "the variation's one bomb site";
  EXPECT_EQ(first.frames[0].carriers, std::vector<int>{1}) << "the one Allied player holds the bomb";

  const int planting = FirstFrame(first, &RoundFrame::planting);
  const int armed = FirstFrame(first, &RoundFrame::armed);
  const int ended = FirstFrame(first, &RoundFrame::roundEnded);
  const int completed = FirstFrame(first, &RoundFrame::levelCompleted);
  ASSERT_GE(planting, 50) << "the button is pressed at frame 50";
  // Two seconds of holding (120 ticks, two a frame) arm the bomb.
  EXPECT_EQ(armed, planting + 60);
  EXPECT_TRUE(first.frames[armed].carriers.empty()) << "the planted bomb is no longer carried";
  // Five seconds of fuse later it goes off and the round end starts.
  ASSERT_GT(ended, armed);
  EXPECT_NEAR(ended - armed, 150, 2);
  ASSERT_GT(completed, ended);
  EXPECT_TRUE(first.wonHere);
  EXPECT_EQ(first.winningTeamField, 1);

  ExpectAlike(first, PlayRound(kBombRunVariation, kestrel::test::kStillInput));
}

// Player 1 (the Axis, the defenders) walks in while the bomb is being planted and,
// once it is armed, holds the button: the plant timer runs back to 0 at the planting
// rate and the bomb is disarmed. On the bomb run that wins the round for the Axis; at
// variation 12's site the site is back to not planted and the round goes on past the
// time the fuse would have ended it.
TEST(BombSiteRound, TheAxisDefuseTheArmedBombTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const char* defuser = KESTREL_SOURCE_DIR "/tests/app/bomb_player1_input.txt";
  struct Case {
    const char* what;
    uint8_t variation;
    bool roundWon;
  } const cases[] = {
      {"bomb run: the defuse wins the round for the Axis", kBombRunVariation, true},
      {"no bomb run: the round goes on", kBesVariation, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Round first = PlayRound(c.variation, defuser);
    ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
    const int armed = FirstFrame(first, &RoundFrame::armed);
    int defusing = -1, defused = -1;
    for (int frame = armed < 0 ? kFrames : armed; frame < kFrames; ++frame) {
      const RoundFrame& seen = first.frames[frame];
      if (defusing < 0 && seen.defusing) defusing = frame;
      if (defusing >= 0 && defused < 0 && !seen.defusing) defused = frame;
    }
    ASSERT_GT(armed, 0);
    ASSERT_GE(defusing, 120) << "the button is pressed at frame 120";
    // 120 ticks of plant run back at two a frame.
    ASSERT_EQ(defused, defusing + 60);
    const RoundFrame& after = first.frames[defused];
    EXPECT_FLOAT_EQ(after.plantTimer, 0.0f);
    EXPECT_FALSE(after.planted);
    const int ended = FirstFrame(first, &RoundFrame::roundEnded);
    if (c.roundWon) {
      EXPECT_TRUE(after.defusersWon);
      EXPECT_NEAR(ended, defused, 1) << "the round end starts with the defuse";
      EXPECT_TRUE(first.wonHere);
      EXPECT_EQ(first.winningTeamField, 2);
    } else {
      EXPECT_FALSE(after.armed) << "the site is back to not planted";
      EXPECT_EQ(ended, -1);
      EXPECT_FALSE(first.wonHere);
    }
    ExpectAlike(first, PlayRound(c.variation, defuser));
  }
}

}  // namespace bomb_site_round
