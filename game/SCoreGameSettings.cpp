/*
 * Puts parts of the persistent settings block back to start values in place, field by field;
 * whatever a reset does not name, such as language and difficulty, keeps its value.
 */
#include "game/SCoreGameSettings.h"

#include <cstring>

void SCoreGameSettings::ResetStats() {
  for (kestrel::be_i32& points : mpTeamRoundPoints) points = 0;
  for (SMPPlayerStats& stats : mpRoundStats) stats = SMPPlayerStats{};
}

void SCoreGameSettings::TotalReset() {
  mpGameFlags &= static_cast<uint8_t>(~(kMultiplayer | kTeamGame));
  for (kestrel::be_i32& points : mpTeamRoundPoints) points = 0;
  for (int i = 0; i < kLocalPlayers; ++i) {
    SMPPlayerSlot& slot = mpPlayers[i];
    slot = SMPPlayerSlot{};
    slot.profileIndex = static_cast<uint8_t>(i);
    slot.skin = SMPPlayerSlot::kDefaultSkin;
    slot.controllerId = slot.screenId = slot.indexByte = static_cast<uint8_t>(i);
  }
  // Zeroes the raw bytes first, so nothing old survives where Reset writes no value.
  std::memset(static_cast<void*>(levelStats), 0, sizeof levelStats);
  for (GameplayStatManager& record : levelStats) record.Reset();
  resetWord = 2;
  profile.TotalReset();
  // Keeps only bit 0: the save-point id and the level-completed bit go, so 0x17 becomes 0x01.
  checkpoint.savePoint &= 0x01;
  checkpoint.checkpointFlags &= 0x03;
  checkpoint.levelProgress[0] = 0;
  lockedPort = kNoLockedPort;
  mpMultitap = 0;
  currentLevel = SFinishedLevelData{};
  currentLevel.campaign = currentLevel.mission = currentLevel.value = -1;
  std::memset(static_cast<void*>(completedObjectives), 0, sizeof completedObjectives);
  mpMapCycle.Clear();
  mpMapCycle.returnToFrontEnd = 0;
  mpMapCycle.replayPending = 0;
}

void SCoreGameSettings::ClearMatchScores() {
  ResetStats();
  // ResetStats spares the teams' match totals, so they are cleared here; mpMatchStats stays.
  for (auto& points : mpTeamMatchPoints) points = 0;
}
