#include "game/flow/GameFlow.h"

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/flow/Game.h"
#include "ui/CHomeMenu.h"

namespace {

bool IsSinglePlayer() { return !g_GameSettings.IsMultiplayer(); }
bool LevelCompletedBit() { return g_GameSettings.IsLevelCompleted(); }

}  // namespace

// The single-player completion record of the current level's cell (numbers from 1).
void GameFlow::RecordCompletion() {
  int campaign = -1;
  int mission = -1;
  Game::s_Game.campaign.GetCurrentCampaignMission(campaign, mission);
  g_GameSettings.RecordLevelCompletion(campaign, mission);
}

// The byte takes the value given: the loop starts every level and every restart with
// SetLevelFinished(false), and a finished level leaves the frame loop on true.
void GameFlow::SetLevelFinished(bool success) {
  levelFinished = success ? 1 : 0;
  if (success && IsSinglePlayer() && LevelCompletedBit()) RecordCompletion();
}

void GameFlow::SetLevelFinishedFromRestart(bool success) {
  if (CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton()) checkpoints->SetRestoringCheckpoint(false);
  SetLevelFinished(success);
}

// A delay of no time ends the level at once: a timer of 0 is the idle timer, which
// the frame loop never counts down.
void GameFlow::StartDelayedEndLevel(bool success, float seconds) {
  delayedEndSuccess = success ? 1 : 0;
  endTimer = seconds;
  CHomeMenu::GetInstance()->SetMode(CHomeMenu::MODE_ICON);
  if (seconds <= 0.0f) EndDelayedLevel();
}

void GameFlow::UpdateEndTimer(float dt) {
  if (endTimer == 0.0f) return;  // idle
  endTimer -= dt * kSecondsPerTick;
  if (endTimer > 0.0f) return;
  EndDelayedLevel();
}

void GameFlow::EndDelayedLevel() {
  g_GameSettings.SetLevelCompleted(delayedEndSuccess != 0);
  levelFinished = 1;
  if (delayedEndSuccess != 0 && IsSinglePlayer() && LevelCompletedBit()) RecordCompletion();
  endTimer = 0.0f;
}
