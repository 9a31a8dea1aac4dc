#include "game/flow/MultiplayerClock.h"

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"

float g_mpTimeLimit = 0.0f;

namespace {

constexpr float kTicksPerMinute = 60.0f * kTicksPerSecond;

// The announcements: below each threshold (seconds) once, when the stage allows.
struct Announcement {
  float belowSeconds;
  int stage;  // the stage it moves from
  int message;
};
constexpr Announcement kAnnouncements[] = {{61.0f, 0, 4}, {31.0f, 1, 5}, {11.0f, 2, 6}, {6.0f, 3, 7}};

int s_narratorStage = 0;

void Announce(float secondsLeft) {
  if (secondsLeft >= 61.0f) s_narratorStage = 0;
  for (const Announcement& announcement : kAnnouncements) {
    if (secondsLeft < announcement.belowSeconds && s_narratorStage == announcement.stage) {
      s_narratorStage = announcement.stage + 1;
      MultiPlayerNarrator::BroadcastGeneralMessage(announcement.message);
    }
  }
}

void EndRoundOnTime() {
  g_mpTimeLimit = -1.0f;
  ETeam team = ETEAM_NONE;
  Player* player = nullptr;
  MPUtilities::GetRoundWinner(&team, &player);
  g_GameSettings.SetMPRoundDrawn(team == ETEAM_NONE && player == nullptr);
  MultiPlayerLevelEnder::AddToSceneGraph(team, player, MultiPlayerLevelEnder::kRoundEndDelayTicks, true, true);
}

}  // namespace

void StartMultiplayerClock(int minutes) {
  g_mpTimeLimit = static_cast<float>(minutes) * kTicksPerMinute;
  s_narratorStage = 0;
}

void UpdateMultiplayerClock(float dt) {
  if (g_mpTimeLimit <= 0.0f) return;
  // A round a mode or the spawn manager ended stops the clock: no more callouts, and
  // no second round end to overwrite the winner recorded.
  if (MultiPlayerLevelEnder::IsAddedToSceneGraph()) {
    g_mpTimeLimit = 0.0f;
    return;
  }
  g_mpTimeLimit -= dt;
  Announce(g_mpTimeLimit * kSecondsPerTick);
  if (g_mpTimeLimit <= 0.0f) EndRoundOnTime();
}
