// Medals, bonuses and the multiplayer score on a fresh core settings block.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "game/CGameSettings.h"
#include "game/Services.h"
#include "tests/support/SavedHooks.h"

// This file's names stay its own when test files are compiled together.
namespace player_profile_test {

namespace {

using kestrel::game::g_services;

// The block in console memory (the program image), as the loader's block would be.
SCoreGameSettings g_core;
// What the hook reports as the current campaign and mission.
int g_campaign = 0, g_mission = 0;
int g_medalsForCampaignMedal = 0;
// The last rank given to each player, indexed by player number.
std::vector<int> g_ranks;
// The kill code passes nodes on as plain pointers, and the hook in SetUp reads team and player out
// of this struct.
struct Node {
  int team, player;
};

// All tests share one static settings block, so SetUp has to wipe it completely each time.
class Profile : public testing::Test {
 protected:
  void SetUp() override {
    // Zeroed first, so that anything TotalReset doesn't touch starts the same in every test.
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    g_campaign = 0;
    g_mission = 0;
    g_medalsForCampaignMedal = 0;
    g_ranks.assign(4, 0);
    // The lambdas capture nothing, so they can serve as plain function pointers; that is why the
    // values they use are globals.
    g_services.currentCampaignMission = [](int* c, int* m) { *c = g_campaign, *m = g_mission; };
    // Fills in a single value and leaves the rest of the tuning as the caller set it up.
    g_services.playerTuning = [](kestrel::game::PlayerTuning* t) {
      t->medalsForCampaignMedal = g_medalsForCampaignMedal;
      return true;
    };
    // The list has four places, so a test may use at most four players.
    g_services.hudSetRanking = [](int player, int rank) { g_ranks[player] = rank; };
    g_services.mpNodePlayer = [](const void* node, int* team, int* player) {
      *team = static_cast<const Node*>(node)->team;
      *player = static_cast<const Node*>(node)->player;
      return true;
    };
  }
  void TearDown() override { g_GameSettings.AttachCoreSettings(nullptr); }
  // The 5 x 5 grid of missions, as the save system lays the profile out.
  void FillGrid() {
    // Campaign c and mission m sit at entry 5 * c + m, which is how the tests know that (2,3) is
    // entry 13.
    for (int i = 0; i < 25; ++i) {
      g_core.profile.finishedLevels[i].campaign = i / 5;
      g_core.profile.finishedLevels[i].mission = i % 5;
    }
  }
  // Saved when the fixture is built, ahead of SetUp, and restored when it is destroyed.
  kestrel::test::SavedHooks<kestrel::game::Services> hooks_{g_services};
  SPlayerProfile& profile = g_core.profile;
};

// The first award marks entry 13 and adds one to campaign 2's count. The second finds the bit
// already set, returns false and must not count again.
TEST_F(Profile, MedalAlreadyHeldAwardsNothing) {
  FillGrid();
  EXPECT_TRUE(g_GameSettings.AwardMedal(MEDAL_HEADSHOTS, 2, 3));
  EXPECT_EQ(profile.finishedLevels[13].medals, MEDAL_HEADSHOTS);
  EXPECT_EQ(profile.campaignMedalCounts[2], 1);
  EXPECT_FALSE(g_GameSettings.AwardMedal(MEDAL_HEADSHOTS, 2, 3));
  EXPECT_EQ(profile.campaignMedalCounts[2], 1);
  EXPECT_FALSE(g_GameSettings.AwardMedal(MEDAL_HEADSHOTS, 5, 0));  // no such campaign
  EXPECT_FALSE(g_GameSettings.AwardMedal(MEDAL_HEADSHOTS, -1, 0));
}

// Four missions aren't enough; the medal for the fifth brings the campaign's own. Each mission's
// medal adds a sprint bonus, five in all, and the campaign medal adds one health regeneration
// bonus.
TEST_F(Profile, FifthNoDeathsMedalAwardsTheCampaignsMedal) {
  FillGrid();
  for (int mission = 0; mission < 4; ++mission) g_GameSettings.AwardMedal(MEDAL_NO_DEATHS, 1, mission);
  EXPECT_FALSE(profile.campaignMedals[1] & MEDAL_ALL_NO_DEATHS);
  EXPECT_TRUE(g_GameSettings.AwardMedal(MEDAL_NO_DEATHS, 1, 4));
  EXPECT_TRUE(profile.campaignMedals[1] & MEDAL_ALL_NO_DEATHS);
  EXPECT_EQ(profile.sprintBonusCount, 5);
  EXPECT_EQ(profile.healthRegenBonusCount, 1);
}

// The entries hold campaign 0 with missions 10 to 34, so the current cell (3,1) matches none of
// them. Award, death and head shot must then all be dropped rather than written to some other
// entry.
TEST_F(Profile, MissionWithoutEntryNeverWritesAnotherMissionsEntry) {
  // Every entry belongs to another mission: nothing free, nothing recorded.
  for (int i = 0; i < 25; ++i) {
    profile.finishedLevels[i].campaign = 0;
    profile.finishedLevels[i].mission = 10 + i;
  }
  g_campaign = 3;
  g_mission = 1;
  // Without a campaign and mission the award goes to the current cell, as the service reports it.
  EXPECT_FALSE(g_GameSettings.AwardMedal(MEDAL_HEADSHOTS));
  g_GameSettings.CountPlayerDeath();
  g_GameSettings.NotifyStatAndRally(0, 1, 0, 1);  // a head shot
  for (const SFinishedLevelData& entry : profile.finishedLevels) {
    EXPECT_EQ(entry.medals, 0);
    EXPECT_EQ(entry.headshots, 0);
    EXPECT_EQ(entry.died, 0);
  }
  // With a free entry the mission takes it.
  profile.finishedLevels[7].medals = MEDAL_ENTRY_UNUSED;
  EXPECT_TRUE(g_GameSettings.AwardMedal(MEDAL_MISSION_2));
  EXPECT_EQ(profile.finishedLevels[7].campaign, 3);
  EXPECT_EQ(profile.finishedLevels[7].mission, 1);
  // An exact match: the mark for a free entry is gone, and only the new medal is left.
  EXPECT_EQ(profile.finishedLevels[7].medals, MEDAL_MISSION_2);
  EXPECT_EQ(profile.finishedLevels[0].medals, 0);
}

// With the tuning at 2, the first medal of the campaign isn't enough and the second brings the
// count medal, along with one total health bonus.
TEST_F(Profile, MedalCountReachingTheTuningAwardsTheCountMedal) {
  FillGrid();
  g_medalsForCampaignMedal = 2;
  g_GameSettings.AwardMedal(MEDAL_HEADSHOTS, 0, 0);
  EXPECT_FALSE(profile.campaignMedals[0] & MEDAL_CAMPAIGN_COUNT);
  g_GameSettings.AwardMedal(MEDAL_HEADSHOTS, 0, 1);
  EXPECT_TRUE(profile.campaignMedals[0] & MEDAL_CAMPAIGN_COUNT);
  EXPECT_EQ(profile.totalHealthBonusCount, 1);
}

// A key of -1 is never matched, while (4,4) is found at 4 * 5 + 4 = 24.
TEST_F(Profile, LookupOfUnsetKeysFindsNothing) {
  FillGrid();
  EXPECT_EQ(g_GameSettings.GetIndexIntoFinishedLevelData(-1, 3), -1);
  EXPECT_EQ(g_GameSettings.GetIndexIntoFinishedLevelData(2, -1), -1);
  EXPECT_EQ(g_GameSettings.GetIndexIntoFinishedLevelData(4, 4), 24);
}

TEST_F(Profile, CheatsAreBitsOfTheMasks) {
  profile.cheatsUnlocked = (1u << 10) | (1u << 2);
  profile.cheatsActive = 1u << 10;
  EXPECT_TRUE(g_GameSettings.HasCheat(10));
  // The number wraps at 64, so 74 means cheat 10 again. It doesn't wrap at 32: 42 would then also
  // become 10, but the next line expects false.
  EXPECT_TRUE(g_GameSettings.HasCheat(10 + 64));
  EXPECT_FALSE(g_GameSettings.HasCheat(42));  // beyond the 32-bit mask
  g_GameSettings.InitCheatsFromOptions();
  // The switches have an order of their own: cheat 10 drives byte 0 and cheat 2 drives byte 14.
  EXPECT_EQ(g_cheats.flags[0], 1);   // cheat 10, active
  EXPECT_EQ(g_cheats.flags[14], 0);  // cheat 2, unlocked but not active
}

// A fresh profile locks the two menu cheats and leaves every switch the game reads off.
TEST_F(Profile, TotalResetLeavesEveryCheatSwitchOff) {
  // The switches are global to the program, so the test puts them back at its end.
  const SCheatFlags saved = g_cheats;
  // Turned on first, so that the reset has something to turn off.
  g_cheats.flags[SCheatFlags::kUnlimitedAmmo] = 1;
  g_core.TotalReset();
  for (int i = 0; i < static_cast<int>(std::size(g_cheats.flags)); ++i) {
    // Bytes 1 and 3 are the two locks, for which 1 means locked; every other byte must be 0.
    EXPECT_EQ(g_cheats.flags[i], (i == 1 || i == 3) ? 1 : 0) << "byte " << i;
  }
  g_cheats = saved;
}

// A tie doesn't use up a rank: totals of 5, 5, 3 and 1 give 1, 1, 2 and 3, not 1, 1, 3 and 4.
TEST_F(Profile, FreeForAllRanksShareEqualTotals) {
  g_core.mpPlayerCount = 4;
  const int32_t points[] = {5, 5, 3, 1};
  for (int i = 0; i < 4; ++i) g_core.mpRoundStats[i].points = points[i];
  g_GameSettings.UpdateRankings();
  EXPECT_EQ(g_ranks, (std::vector<int>{1, 1, 2, 3}));
}

// Players 0 and 2 are in team 0, players 1 and 3 in team 1. Each player gets the rank of the team,
// and at 3 points each both teams rank first.
TEST_F(Profile, TeamRanksFollowTheTeamPoints) {
  g_core.mpPlayerCount = 4;
  g_core.mpGameFlags = SCoreGameSettings::kTeamGame;
  for (int i = 0; i < 4; ++i) g_core.mpPlayers[i].team = static_cast<int8_t>(i & 1);
  g_core.mpTeamRoundPoints[1] = 3;
  g_GameSettings.UpdateRankings();
  EXPECT_EQ(g_ranks, (std::vector<int>{2, 1, 2, 1}));
  g_core.mpTeamRoundPoints[0] = 3;
  g_GameSettings.UpdateRankings();
  EXPECT_EQ(g_ranks, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(Profile, KillsScoreByGameKind) {
  // Frags, kills and the points are the attacker's, victimDeaths the victim's. The attacker is
  // player 0 of team 0 in each row, so teamScore is always read from team 0.
  struct Case {
    bool team;
    int32_t objective;
    Node attacker, victim;
    int32_t frags, kills, points, victimDeaths, matchPoints, teamScore;
  };
  const Case cases[] = {
      {false, 1, {0, 0}, {0, 0}, -1, 0, -1, 1, -1, 0},  // suicide, individual points
      {false, 1, {0, 0}, {1, 1}, 1, 1, 1, 1, 1, 0},
      {false, 2, {0, 0}, {1, 1}, 1, 1, 0, 1, 0, 0},     // points not counted
      {true, 2, {0, 0}, {0, 2}, -1, 0, 0, 1, 0, -1},    // team kill
      {true, 2, {0, 0}, {1, 1}, 1, 1, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    // Run by hand for a clean block in each row. The saved hooks aren't affected, since they were
    // taken when the fixture was built.
    SetUp();
    g_core.mpPlayerCount = 4;
    g_core.mpGameFlags = c.team ? SCoreGameSettings::kTeamGame : 0;
    g_GameSettings.SetMPLevelObjectiveType(c.objective);
    g_GameSettings.AddMPPlayerKilled(&c.attacker, &c.victim, 0);
    const SMPPlayerStats& round = g_core.mpRoundStats[c.attacker.player];
    EXPECT_EQ(round.frags, c.frags);
    EXPECT_EQ(round.kills, c.kills);
    // A team game is judged by the team's score and an individual one by the player's points.
    EXPECT_EQ(c.team ? g_core.mpTeamRoundPoints[0] : round.points, c.team ? c.teamScore : c.points);
    EXPECT_EQ(g_core.mpRoundStats[c.victim.player].deaths, c.victimDeaths);
    EXPECT_EQ(g_core.mpMatchStats[c.attacker.player].frags, c.frags);
    // The individual points count only under objective 1; the rows with objective 2 expect 0 here
    // even for a proper kill.
    EXPECT_EQ(g_core.mpMatchStats[c.attacker.player].points, c.matchPoints);
    EXPECT_EQ(g_core.mpTeamMatchPoints[0], c.teamScore);
  }
}

// Zero counts give 1 for the sprint factor and 0 for health regeneration, whatever the tuning
// says.
TEST_F(Profile, BonusesAreNeutralWithoutMedalsAndInMultiplayer) {
  g_services.playerTuning = [](kestrel::game::PlayerTuning* t) {
    t->sprintFactor = 1.5f;
    t->healthRegenBonus = 2.0f;
    t->totalHealthBonus = 10.0f;
    return true;
  };
  EXPECT_FLOAT_EQ(g_GameSettings.GetSprintBonus(), 1.0f);
  EXPECT_FLOAT_EQ(g_GameSettings.GetHealthRegenBonus(), 0.0f);
  profile.sprintBonusCount = 2;
  profile.healthRegenBonusCount = 3;
  profile.totalHealthBonusCount = 1;
  // Each medal adds the part of the factor above 1: 1 + 2 * 0.5 = 2. Multiplying the factors would
  // give 2.25.
  EXPECT_FLOAT_EQ(g_GameSettings.GetSprintBonus(), 2.0f);
  EXPECT_FLOAT_EQ(g_GameSettings.GetHealthRegenBonus(), 6.0f);
  // The tuning value is a percentage: one medal at 10 gives 0.1.
  EXPECT_FLOAT_EQ(g_GameSettings.GetTotalHealthBonus(), 0.1f);
  g_core.mpGameFlags = SCoreGameSettings::kMultiplayer;
  // The two sprint medals are still held, but a multiplayer game ignores them.
  EXPECT_FLOAT_EQ(g_GameSettings.GetSprintBonus(), 1.0f);
}

}  // namespace

}  // namespace player_profile_test
