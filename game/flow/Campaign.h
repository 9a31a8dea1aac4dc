#pragma once
// The campaigns and their missions: a 5 x 5 grid of levels (campaign by mission) built
// from the level table's campaign and mission indices. Main thread only.

#include <cstdint>

class Level;
class LevelInfo;

class Campaign {
 public:
  static constexpr int kMaxCampaigns = 5;
  static constexpr int kMaxMissions = 5;

  // Clears the grid, then files every level whose campaign and mission indices are
  // both set. A level whose indices lie outside 0 to 4 is reported and left out.
  void Init(const LevelInfo& levels);

  // The name CRC of the cell's level; the shell level's CRC for an empty cell or an
  // index outside 0 to 4.
  uint32_t GetLevelID(int campaign, int mission) const;
  // The cell holding the level; -1 and -1 when it is in none.
  void GetCampaignMission(const Level* level, int& campaign, int& mission) const;
  // The same for the level table's current level.
  void GetCurrentCampaignMission(int& campaign, int& mission) const;
  // The campaign name of the campaign's first filled cell; "" when none.
  const char* GetCampaignName(int campaign) const;
  // The mission name of the cell; "" for an empty cell or a bad index.
  const char* GetMissionName(int campaign, int mission) const;

  int GetCampaignCount() const { return m_campaignCount; }
  int GetMissionCount(int campaign) const;

 private:
  static bool InGrid(int campaign, int mission);

  Level* m_levels[kMaxCampaigns][kMaxMissions] = {};
  int m_campaignCount = 0;
  int m_missionCounts[kMaxCampaigns] = {};
};
