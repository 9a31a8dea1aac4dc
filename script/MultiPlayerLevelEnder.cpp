/*
 * Runs the end of a multiplayer round as a scene node. AddToSceneGraph records the winner and
 * delay in one shared instance, settles a drawn round by tie-break where it can and adds the node
 * to the scene. The first BeginUpdate adds the round's points to the match totals, announces the
 * winner and shows the result; once the delay has passed, Finish stores the outcome in the game
 * settings and removes the node. The added flag stays set after that, so a level gets one sequence
 * until InitClass clears it.
 */
#include "script/MultiPlayerLevelEnder.h"

#include <cstdio>

#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/MultiPlayerNarrator.h"
#include "script/RoundStandings.h"
#include "script/ScriptSteps.h"

namespace {

bool IsKillScoredMode(int32_t type) {
  return type == CGameSettings::kObjectiveIndividualPoints || type == CGameSettings::kObjectiveTeamPoints;
}

void WriteWinningTeam(SCoreGameSettings& core, ETeam team) {
  // The old team bits are cleared before the new ones go in, and the second mask keeps a large
  // team value from spilling into the neighbouring flags.
  core.mpRoundFlags = static_cast<uint8_t>(
      (core.mpRoundFlags & ~SCoreGameSettings::kWinningTeamMask) |
      ((static_cast<uint8_t>(team) << SCoreGameSettings::kWinningTeamShift) & SCoreGameSettings::kWinningTeamMask));
}

}  // namespace

// The ender object itself is kept and used again in the next level.
void MultiPlayerLevelEnder::InitClass() { s_bAddedToSceneGraph = false; }

bool MultiPlayerLevelEnder::IsUsingStaticCam() {
  return s_bAddedToSceneGraph && s_mpLevelEnder != nullptr && s_mpLevelEnder->m_staticCameraInUse;
}

void MultiPlayerLevelEnder::AddToSceneGraph(ETeam team, Player* player, float delay, bool freezePlayers,
                                            bool roundCompleted) {
  // The first request of a level stands: a later one, even with another winner, is ignored.
  if (!g_GameSettings.IsMultiplayer() || s_bAddedToSceneGraph) return;
  if (s_mpLevelEnder == nullptr) s_mpLevelEnder = new MultiPlayerLevelEnder;
  MultiPlayerLevelEnder* ender = s_mpLevelEnder;
  if (ender == nullptr) return;
  ender->m_winningTeam = team;
  ender->m_winningAvatar = MPUtilities::AvatarOfPlayer(player);
  ender->m_delay = delay;
  ender->m_freezePlayers = freezePlayers;
  ender->m_roundCompleted = roundCompleted;
  // The instance is reused, so what the last round left behind is reset from here on.
  ender->m_firstUpdatePending = true;
  ender->m_elapsed = 0.0f;
  ender->m_finished = false;
  ender->m_staticCameraInUse = false;
  ender->m_resultText[0] = '\0';
  // Comes after the fields are set because it may replace the winner and the completed mark.
  DecideTieBreaker();
  if (ender->GetParent() == nullptr) CScene::g_scene.Add(*ender, nullptr);
  s_bAddedToSceneGraph = true;
}

void MultiPlayerLevelEnder::DecideTieBreaker() {
  if (!g_GameSettings.IsMPRoundDrawn()) return;
  PlayerStanding standings[MPUtilities::kMaxStandings];
  IAvatarContext* avatars[MPUtilities::kMaxStandings] = {};
  const int count = MPUtilities::GetRoundStandings(standings, avatars);
  const RoundDecision decision =
      DecideTieBreak(g_GameSettings.IsMultiplayerTeamGame(), std::span<const PlayerStanding>(standings, count));
  // The round stays marked as drawn, and TellResult then shows the tied text.
  if (decision.IsTie()) return;
  MultiPlayerLevelEnder* ender = s_mpLevelEnder;
  if (ender != nullptr) {
    // A free-for-all winner of the tie-break is recorded as side 1, which the
    // statistics screen reads.
    ender->m_winningTeam = decision.team != 0 ? static_cast<ETeam>(decision.team) : ETEAM_1;
    // The standings and avatars run in parallel, so one index serves both.
    ender->m_winningAvatar = decision.standing >= 0 ? avatars[decision.standing] : nullptr;
    ender->m_roundCompleted = true;
  }
  // With the mark gone, TellResult names the winner of the tie-break.
  g_GameSettings.SetMPRoundDrawn(false);
}

void MultiPlayerLevelEnder::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  m_elapsed += ticks;
  // Must run before the delay test: with a delay of 0 both happen in this call, and Finish takes
  // the node out of the scene.
  if (m_firstUpdatePending) {
    m_firstUpdatePending = false;
    FirstUpdate();
  }
  if (m_elapsed >= m_delay && !m_finished) Finish();
}

void MultiPlayerLevelEnder::FirstUpdate() {
  AddRoundToMatchTotals();
  AnnounceWinner();
  TellResult();
}

void MultiPlayerLevelEnder::AddRoundToMatchTotals() const {
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  // The kill-scored modes leave the match totals alone here.
  if (core == nullptr || IsKillScoredMode(g_GameSettings.GetMPLevelObjectiveType())) return;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    for (int side = 0; side < 2; ++side) {
      core->mpTeamMatchPoints[side] = core->mpTeamMatchPoints[side] + core->mpTeamRoundPoints[side];
    }
    return;
  }
  const int players = g_GameSettings.GetLocalPlayerCount();
  for (int i = 0; i < players && i < SCoreGameSettings::kLocalPlayers; ++i) {
    core->mpMatchStats[i].points = core->mpMatchStats[i].points + core->mpRoundStats[i].points;
  }
}

void MultiPlayerLevelEnder::AnnounceWinner() const {
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    if (m_winningTeam != ETEAM_NONE) MultiPlayerNarrator::BroadcastTeamSpecificMessage(kTeamMessageWins, m_winningTeam);
  } else if (m_winningAvatar != nullptr) {
    MultiPlayerNarrator::BroadcastPlayerSpecificMessage(kPlayerMessageWins, m_winningAvatar->GetPlayerIndex());
  }
}

void MultiPlayerLevelEnder::TellResult() {
  const char* text = nullptr;
  if (g_GameSettings.IsMPRoundDrawn()) {
    text = System::StringTable::Find(kTextTied);
  } else if (g_GameSettings.IsMultiplayerTeamGame()) {
    text = System::StringTable::Find(m_winningTeam == ETEAM_1 ? kTextAlliesWin : kTextAxisWins);
  } else if (m_winningAvatar != nullptr) {
    text = System::StringTable::FormatLocalizedString(kTextPlayerWins, m_winningAvatar->GetMultiplayerName());
  }
  // Copied through "%s" so that a percent sign in a player's name is not read as a format; null
  // becomes an empty text, and a long one is cut to the buffer.
  std::snprintf(m_resultText, sizeof m_resultText, "%s", text != nullptr ? text : "");
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  if (m_resultText[0] != '\0' && steps.showAllPlayersMessage != nullptr) {
    steps.showAllPlayersMessage(kResultMessageType, m_resultText, nullptr);
  }
}

void MultiPlayerLevelEnder::Finish() {
  if (SCoreGameSettings* core = g_GameSettings.GetCoreSettings()) WriteWinningTeam(*core, m_winningTeam);
  g_GameSettings.SetLevelCompleted(m_roundCompleted);
  // Keeps a further update from finishing the round a second time.
  m_finished = true;
  CScene::g_scene.Remove(*this);
}
