// The avatars of a split-screen match as the level load sets them up: each local
// player has the camera of his share of the screen (one above the other, or side by
// side when the match splits vertically) with a display of its own, and the objective
// timer the modes show reaches every player's display with the side's colour.

#include <gtest/gtest.h>

#include <cstring>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/GameLoop.h"
#include "platform/host/HostOptions.h"
#include "player/Player/Player.h"
#include "render/CCamera.h"
#include "script/match/MPUtilities.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"

namespace match_avatars {

TEST(MatchAvatars, EachPlayerHasTheViewOfHisShareWithItsDisplayAndItsObjectiveTimer) {
  kestrel::test::StartProgramOnDemoDisc();
  const struct {
    int players;
    bool vertical;
    int firstLayout;
  } cases[] = {{2, false, 1}, {2, true, 3}, {3, false, 5}, {4, false, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.players);
    const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
    kestrel::host::HostOptions options = before;
    options.players = c.players;
    kestrel::host::SetHostOptions(options);
    SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
    const SCoreGameSettings saved = core;
    core.mpGameFlags = static_cast<uint8_t>(c.vertical ? core.mpGameFlags | SCoreGameSettings::kVerticalSplit
                                                       : core.mpGameFlags & ~SCoreGameSettings::kVerticalSplit);
    const CColor savedAxis = MPUtilities::GetTeamColor(ETEAM_2);
    Gameloop_BeginLevel();
    MPUtilities::SetTeamColor(ETEAM_2, CColor{200, 10, 20, 255});
    MPUtilities::SetObjectiveTimerVisibilityForAllPlayers(true);
    MPUtilities::SetObjectiveTimerTicksForAllPlayers(599.4f);
    MPUtilities::SetObjectiveTimerTeamColorForAllPlayers(ETEAM_2);
    for (int index = 0; index < c.players; ++index) {
      const Player* player = kestrel::test::LocalPlayerOfPort(index);
      ASSERT_NE(player, nullptr) << index;
      CCamera* camera = player->GetCamera();
      ASSERT_NE(camera, nullptr) << index;
      EXPECT_EQ(camera->GetLayout(), c.firstLayout + index);
      CHeadsUpDisplay* hud = HudOf(camera);
      ASSERT_NE(hud, nullptr) << index;
      const hud::HudBombTimer& timer = hud->GetObjectiveTimer();
      EXPECT_TRUE(timer.m_bVisible);
      EXPECT_EQ(timer.numTicks, 599.4f);
      EXPECT_EQ(timer.colour.r, 200);
      EXPECT_TRUE(timer.colourChanged);
    }
    MPUtilities::SetObjectiveTimerVisibilityForAllPlayers(false);
    EXPECT_FALSE(HudOf(kestrel::test::LocalPlayerOfPort(0)->GetCamera())->GetObjectiveTimer().m_bVisible);
    MPUtilities::SetTeamColor(ETEAM_2, savedAxis);
    kestrel::test::EndLevelByChangeRequest();
    std::memcpy(static_cast<void*>(&core), &saved, sizeof core);
    kestrel::host::SetHostOptions(before);
  }
}

}  // namespace match_avatars
