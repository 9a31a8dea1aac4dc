// The rally meter of each view of a two-player split-screen match, as the game loop
// plays it: its bar follows the view's player's sprint points; a headshot that player 0
// scores, counted by the statistics as a hit does, reaches his rally manager, whose
// award shows in his view alone: the award's icon shows, fades and slides from the
// meter's start, then rests there.

#include <gtest/gtest.h>

#include <cmath>

#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/app/SplitScreenRound.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/RallyMeter.h"

namespace match_rally_meter {

constexpr int kHeadshotAward = 8;
constexpr int kSettleFrames = 10;
// An award's icon shows for 5 / 2.75 seconds: at most 110 frames.
constexpr int kMostAwardFrames = 120;

hud::RallyMeter* ViewMeter(int view) {
  CHeadsUpDisplay* hud = HudOf(CScene::g_scene.GetCamera(view));
  return hud != nullptr ? hud->GetRallyMeter() : nullptr;
}

IAvatarContext* Avatar(int view) { return SceneNodeCast<IAvatarContext>(CScene::g_scene.GetAvatar(view)); }

bool AnyActive(const hud::RallyMeter& meter) {
  for (int type = 0; type < hud::RallyMeter::kAwardTypes; ++type) {
    if (meter.GetIndicator(type).m_active) return true;
  }
  return false;
}

TEST(MatchRallyMeter, AHeadshotsAwardShowsOnTheShootersRallyMeterAlone) {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::SplitScreenRound round({0, {kestrel::test::kStillInput, kestrel::test::kStillInput}, {}, 0.0f});
  for (int frame = 0; frame < kSettleFrames; ++frame) round.PlayFrame();
  hud::RallyMeter* shooter = ViewMeter(0);
  hud::RallyMeter* other = ViewMeter(1);
  ASSERT_NE(shooter, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(shooter, other);
  for (int view = 0; view < 2; ++view) {
    ASSERT_NE(ViewMeter(view)->GetMeter(), nullptr);
    EXPECT_NEAR(ViewMeter(view)->GetMeter()->m_targetProgress,
                hud::RallyMeter::kPointsToProgress * Avatar(view)->GetSprintPoints(), 1e-5f);
  }

  // The headshot as a hit's statistics count it: the award the next frame.
  EXPECT_FALSE(AnyActive(*shooter));
  g_GameSettings.NotifyStatAndRally(Avatar(0)->GetPlayerIndex(), GAMEPLAY_STAT_HITS, 0, 1);
  round.PlayFrame();
  const hud::RallyAwardIndicator& award = shooter->GetIndicator(kHeadshotAward);
  ASSERT_NE(award.m_object, nullptr) << "the layout has the award's icon";
  EXPECT_TRUE(award.m_active);
  EXPECT_FALSE(AnyActive(*other)) << "the other view shows nothing";
  EXPECT_FLOAT_EQ(award.m_object->m_width, static_cast<float>(static_cast<int>(award.m_width * award.m_scale))) << "scaled up";

  // It shows at full alpha, fades in its last part and slides towards start + movement;
  // once over it rests at the start, opaque.
  int frames = 0;
  bool faded = false;
  while (award.m_active && frames++ < kMostAwardFrames) {
    round.PlayFrame();
    if (award.m_active && award.m_object->m_color.a < 255) faded = true;
  }
  EXPECT_FALSE(award.m_active);
  EXPECT_TRUE(faded);
  EXPECT_EQ(award.m_object->m_color.a, 255);
  EXPECT_FLOAT_EQ(award.m_object->m_offset.x, shooter->m_awardStart.x);
  EXPECT_FLOAT_EQ(award.m_object->m_offset.y, shooter->m_awardStart.y);
}

}  // namespace match_rally_meter
