// The match's shared helpers: friendly-fire damage shared out by the match setting,
// and the team and player colour tables that a HUD definition fills (indices outside
// them ignored).

#include <gtest/gtest.h>

#include <cstring>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/IAvatarContext.h"
#include "script/MPUtilities.h"

namespace {

class Avatar : public IAvatarContext {};

TEST(MPUtilities, FriendlyFireIsSharedOutByTheMatchSetting) {
  SCoreGameSettings* const saved = g_GameSettings.GetCoreSettings();
  SCoreGameSettings core;
  std::memset(static_cast<void*>(&core), 0, sizeof core);
  g_GameSettings.AttachCoreSettings(&core);
  const struct {
    int mode;
    float victim, attacker;
  } cases[] = {{0, 30.0f, 0.0f}, {1, 15.0f, 15.0f}, {2, 0.0f, 30.0f}, {3, 0.0f, 0.0f}};
  Avatar victim, attacker;
  for (const auto& c : cases) {
    core.mpGameFlags = static_cast<uint8_t>(SCoreGameSettings::kMultiplayer | c.mode << SCoreGameSettings::kFriendlyFireShift);
    float victimDamage = -1.0f, attackerDamage = -1.0f;
    MPUtilities::ProcessFriendlyFire(30.0f, &victim, &attacker, victimDamage, attackerDamage);
    EXPECT_EQ(victimDamage, c.victim) << c.mode;
    EXPECT_EQ(attackerDamage, c.attacker) << c.mode;
  }
  g_GameSettings.AttachCoreSettings(saved);
}

TEST(MPUtilities, ColoursOutsideTheirTablesAreIgnored) {
  CColor savedTeams[MPUtilities::kTeamColors], savedPlayers[MPUtilities::kPlayerColors];
  for (int i = 0; i < MPUtilities::kTeamColors; ++i) savedTeams[i] = MPUtilities::GetTeamColor(i);
  for (int i = 0; i < MPUtilities::kPlayerColors; ++i) savedPlayers[i] = MPUtilities::GetPlayerColor(i);
  MPUtilities::InitClass();
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetTeamColor(1)), 0u);
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetPlayerColor(0)), 0u);
  MPUtilities::SetTeamColor(2, CColor{200, 100, 50, 128});
  MPUtilities::SetPlayerColor(3, CColor{1, 2, 3, 4});
  MPUtilities::SetTeamColor(3, CColor{9, 9, 9, 9});
  MPUtilities::SetTeamColor(-1, CColor{9, 9, 9, 9});
  MPUtilities::SetPlayerColor(4, CColor{9, 9, 9, 9});
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetTeamColor(2)), 0xC8643280u);
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetPlayerColor(3)), 0x01020304u);
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetTeamColor(3)), 0x000000FFu);  // black
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetPlayerColor(-2)), 0x000000FFu);
  for (int i = 0; i < MPUtilities::kTeamColors; ++i) MPUtilities::SetTeamColor(i, savedTeams[i]);
  for (int i = 0; i < MPUtilities::kPlayerColors; ++i) MPUtilities::SetPlayerColor(i, savedPlayers[i]);
}

}  // namespace
