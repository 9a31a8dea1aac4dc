/*
 * Files the level table's levels into a campaign-by-mission grid and answers lookups in both
 * directions: from a cell to its level's id or names, and from a level back to its cell. Init has
 * to run before the lookups, which until then find only empty cells and give their fallbacks. The
 * grid holds pointers to the table's levels, not copies, so those levels must outlive its use.
 */
#include "game/flow/Campaign.h"

#include "core/Print.h"
#include "core/StringTable.h"
#include "game/flow/Game.h"
#include "game/flow/LevelInfo.h"

bool Campaign::InGrid(int campaign, int mission) {
  return campaign >= 0 && campaign < kMaxCampaigns && mission >= 0 && mission < kMaxMissions;
}

void Campaign::Init(const LevelInfo& levels) {
  *this = Campaign();
  bool seen[kMaxCampaigns] = {};
  for (uint32_t i = 0; i < levels.GetCount(); ++i) {
    Level* level = levels.GetLevelByIndex(i);
    const int campaign = level->campaignIndex;
    const int mission = level->missionIndex;
    // -1 in either index leaves the level out of the grid; testing for it ahead of the range check
    // keeps such levels out of the alert.
    if (campaign == -1 || mission == -1) continue;
    // game.xml counts from 1: anything outside 1 to 5 would land outside the grid.
    if (!InGrid(campaign, mission)) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Campaign::Init: level %08X: campaign %d, mission %d outside 1 to 5; "
                   "left out\n",
                   level->nameCrc, campaign + 1, mission + 1);
      continue;
    }
    // A campaign is counted at its first filed level: levels at (0,0), (0,1) and (2,0) give two
    // campaigns, with mission counts 2, 0 and 1.
    if (!seen[campaign]) {
      seen[campaign] = true;
      ++m_campaignCount;
    }
    ++m_missionCounts[campaign];
    m_levels[campaign][mission] = level;
  }
}

uint32_t Campaign::GetLevelID(int campaign, int mission) const {
  if (!InGrid(campaign, mission)) {
    FormatString("Invalid campaign and mission number (%d:%d).", campaign, mission);
    return Level::kShellLevelCrc;
  }
  const Level* level = m_levels[campaign][mission];
  return level != nullptr ? level->nameCrc : Level::kShellLevelCrc;
}

void Campaign::GetCampaignMission(const Level* level, int& campaign, int& mission) const {
  campaign = mission = -1;
  // Without this return a null level would match the first empty cell.
  if (level == nullptr) return;
  for (int c = 0; c < kMaxCampaigns; ++c)
    for (int m = 0; m < kMaxMissions; ++m)
      if (m_levels[c][m] == level) {
        campaign = c;
        mission = m;
        return;
      }
}

void Campaign::GetCurrentCampaignMission(int& campaign, int& mission) const {
  GetCampaignMission(Game::s_Game.levelInfo.GetCurrentLevel(), campaign, mission);
}

const char* Campaign::GetCampaignName(int campaign) const {
  if (campaign < 0 || campaign >= kMaxCampaigns) return "";
  // Mission 0 may be empty, so the row is searched for a filled cell.
  for (int m = 0; m < kMaxMissions; ++m)
    if (const Level* level = m_levels[campaign][m]) {
      const char* name = level->GetCampaignName();
      return name != nullptr ? name : "";
    }
  return "";
}

const char* Campaign::GetMissionName(int campaign, int mission) const {
  if (!InGrid(campaign, mission) || m_levels[campaign][mission] == nullptr) return "";
  const char* name = m_levels[campaign][mission]->GetMissionName();
  return name != nullptr ? name : "";
}

int Campaign::GetMissionCount(int campaign) const {
  return campaign >= 0 && campaign < kMaxCampaigns ? m_missionCounts[campaign] : 0;
}
