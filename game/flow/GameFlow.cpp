#include "game/flow/GameFlow.h"

#include "game/flow/Game.h"

constinit GameFlowLinks g_gameFlowLinks;

namespace {

bool IsSinglePlayer() {
  return g_gameFlowLinks.isSinglePlayer == nullptr || g_gameFlowLinks.isSinglePlayer();
}

bool LevelCompletedBit() {
  return g_gameFlowLinks.levelCompleted != nullptr && g_gameFlowLinks.levelCompleted();
}

}  // namespace

// The single-player completion record of the current level's cell (numbers from 1).
void GameFlow::RecordCompletion() {
  int campaign = -1;
  int mission = -1;
  Game::s_Game.campaign.GetCurrentCampaignMission(campaign, mission);
  if (g_gameFlowLinks.recordLevelCompletion != nullptr)
    g_gameFlowLinks.recordLevelCompletion(campaign + 1, mission + 1);
}

// The byte takes the value given: the loop starts every level and every restart with
// SetLevelFinished(false), and a finished level leaves the frame loop on true.
void GameFlow::SetLevelFinished(bool success) {
  levelFinished = success ? 1 : 0;
  if (success && IsSinglePlayer() && LevelCompletedBit()) RecordCompletion();
}

void GameFlow::SetLevelFinishedFromRestart(bool success) {
  if (g_gameFlowLinks.clearCheckpointRestart != nullptr) g_gameFlowLinks.clearCheckpointRestart();
  SetLevelFinished(success);
}

void GameFlow::StartDelayedEndLevel(bool success, float seconds) {
  delayedEndSuccess = success ? 1 : 0;
  endTimer = seconds;
  if (g_gameFlowLinks.setHomeMenuMode != nullptr) g_gameFlowLinks.setHomeMenuMode(1);
}

void GameFlow::UpdateEndTimer(float dt) {
  if (endTimer == 0.0f) return;  // idle
  endTimer -= dt * kSecondsPerTick;
  if (endTimer > 0.0f) return;
  if (g_gameFlowLinks.setLevelCompleted != nullptr)
    g_gameFlowLinks.setLevelCompleted(delayedEndSuccess != 0);
  levelFinished = 1;
  if (delayedEndSuccess != 0 && IsSinglePlayer() && LevelCompletedBit()) RecordCompletion();
  endTimer = 0.0f;
}
