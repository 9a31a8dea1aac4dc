/*
 * Plays out the end of a multiplayer round as a small state machine driven by frame ticks.
 * AddToSceneGraph loads one reused object with the outcome, lets the tie-break amend it and raises
 * s_bAddedToSceneGraph. BeginUpdate then runs the first-frame steps once, counts towards the delay
 * and hands over to Finish. The flag stays raised after Finish, so InitClass has to run before
 * another round end can start.
 */
#include "script/match/MultiPlayerLevelEnder.h"

#include <cstdio>

#include "core/MathRandom.h"
#include "core/StringTable.h"
#include "effects/CBloomFilter.h"
#include "effects/CFader.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MapCycle.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/match/RoundStandings.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

// Modes that AddRoundToMatchTotals must leave alone, or the same points would count twice.
bool IsKillScoredMode(int32_t type) {
  return type == CGameSettings::kObjectiveIndividualPoints || type == CGameSettings::kObjectiveTeamPoints;
}

template <typename Visit>
void ForEachAvatar(Visit visit) {
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* node = CScene::g_scene.GetAvatar(i);
    if (node != nullptr) visit(*node);
  }
}

// A match played over a rotation of one level has nothing but its final statistics
// to show.
bool IsMatchOfOneRound() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr || !(core->mpSessionFlags & SCoreGameSettings::kMapCycleInUse)) return false;
  // The reader itself is never null, but its rotation pointer starts out null. The test is on the
  // size of the rotation, not on GetLevelsPlayed, so the last level of a three-level medley still
  // gives false.
  const GameSettings::MapCycle* cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  return cycle != nullptr && cycle->GetLevelCount() == 1;
}

}  // namespace

// Only the flag is lowered; the object keeps its old fields until AddToSceneGraph rewrites them,
// and GetInstance hides it meanwhile.
void MultiPlayerLevelEnder::InitClass() { s_bAddedToSceneGraph = false; }

// The flag has to be tested along with the member: Finish leaves m_staticCameraInUse set, so after
// a level change the member alone would still report the previous round's camera.
bool MultiPlayerLevelEnder::IsUsingStaticCam() {
  return s_bAddedToSceneGraph && s_mpLevelEnder != nullptr && s_mpLevelEnder->m_staticCameraInUse;
}

// ShowEndCamera has to have run before this passes, so the first update cannot come through here.
// The m_finished test stops the bloom and freeze work once the sequence has closed.
void MultiPlayerLevelEnder::UpdateBehindStaticCam(float ticks) {
  if (IsUsingStaticCam() && !s_mpLevelEnder->m_finished) s_mpLevelEnder->BeginUpdate(ticks);
}

void MultiPlayerLevelEnder::AddToSceneGraph(ETeam team, Player* player, float delay, bool freezePlayers,
                                            bool roundCompleted) {
  // The first caller decides the outcome; a second win rule firing later in the level changes
  // nothing.
  if (!g_GameSettings.IsMultiplayer() || s_bAddedToSceneGraph) return;
  if (s_mpLevelEnder == nullptr) s_mpLevelEnder = new MultiPlayerLevelEnder;
  MultiPlayerLevelEnder* ender = s_mpLevelEnder;
  if (ender == nullptr) return;
  ender->m_winningTeam = team;
  ender->m_winningAvatar = MPUtilities::AvatarOfPlayer(player);
  ender->m_delay = delay;
  ender->m_freezePlayers = freezePlayers;
  ender->m_roundCompleted = roundCompleted;
  // The object is reused, so its progress must be rearmed: an m_finished left from the last round
  // would keep Finish from ever running.
  ender->m_firstUpdatePending = true;
  ender->m_elapsed = 0.0f;
  ender->m_finished = false;
  ender->m_staticCameraInUse = false;
  ender->m_endCamera = -1;
  ender->m_resultText[0] = '\0';
  // Must follow the assignments above, as it may replace the winner and the completed mark they
  // set.
  DecideTieBreaker();
  if (ender->GetParent() == nullptr) CScene::g_scene.Add(*ender, nullptr);
  s_bAddedToSceneGraph = true;
}

void MultiPlayerLevelEnder::DecideTieBreaker() {
  if (!g_GameSettings.IsMPRoundDrawn()) return;
  PlayerStanding standings[MPUtilities::kMaxStandings];
  IAvatarContext* avatars[MPUtilities::kMaxStandings] = {};
  const int count = MPUtilities::GetRoundStandings(standings, avatars);
  // The two arrays run in parallel: decision.standing indexes both, so a decision of team 0 and
  // standing 2 gives side 1 and avatars[2]. A negative standing means no single player won.
  const RoundDecision decision =
      DecideTieBreak(g_GameSettings.IsMultiplayerTeamGame(), std::span<const PlayerStanding>(standings, count));
  // A tie that kills cannot settle leaves the drawn flag raised, which is what makes TellResult
  // report a tie.
  if (decision.IsTie()) return;
  MultiPlayerLevelEnder* ender = s_mpLevelEnder;
  if (ender != nullptr) {
    // A free-for-all winner of the tie-break is recorded as side 1, which the
    // statistics screen reads.
    ender->m_winningTeam = decision.team != 0 ? static_cast<ETeam>(decision.team) : ETEAM_1;
    ender->m_winningAvatar = decision.standing >= 0 ? avatars[decision.standing] : nullptr;
    ender->m_roundCompleted = true;
  }
  g_GameSettings.SetMPRoundDrawn(false);
}

// The first frame's ticks count towards the delay. The usual delay is about 299.7 ticks, so at one
// tick a frame the 300th update closes the sequence; with a delay of 0 the first update and Finish
// share one frame.
void MultiPlayerLevelEnder::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  m_elapsed += ticks;
  if (m_firstUpdatePending) {
    m_firstUpdatePending = false;
    FirstUpdate();
  }
  CBloomFilter::GetSingleton()->SetEnableBloom(false);
  if (m_freezePlayers) FreezeEveryone();
  if (m_elapsed >= m_delay && !m_finished) Finish();
}

// ChooseEndCamera must come before ShowEndCamera, which passes m_endCamera on to the players.
// Adding the totals is not repeatable, so this may run only once a round.
void MultiPlayerLevelEnder::FirstUpdate() {
  AddRoundToMatchTotals();
  AnnounceWinner();
  ChooseEndCamera();
  ShowEndCamera();
  TellResult();
}

void MultiPlayerLevelEnder::ChooseEndCamera() {
  const ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode();
  int camera = ObjectiveBaseClass::kNone;
  uint32_t listField = 0;
  if (mode != nullptr) {
    bool team1Camera = false;
    bool chosen = false;
    // Without a winning side, chosen stays false: no list is woken and the mode's neutral camera
    // is used.
    if (g_GameSettings.IsMultiplayerTeamGame()) {
      chosen = m_winningTeam == ETEAM_1 || m_winningTeam == ETEAM_2;
      team1Camera = m_winningTeam == ETEAM_1;
    } else if (m_winningAvatar != nullptr) {
      // A player's win shows either side's camera, drawn from the game's sequence.
      chosen = true;
      // An odd draw such as 7 takes team 1's camera and list, an even one such as 8 takes team
      // 2's.
      team1Camera = kestrel::core::RandomStep() % 2 == 1;
    }
    if (chosen) {
      camera = mode->GetCamIndex(team1Camera ? ObjectiveBaseClass::kCamTeam1Wins : ObjectiveBaseClass::kCamTeam2Wins);
      listField = team1Camera ? kTeam1WinsListField : kTeam2WinsListField;
    }
    // Also covers a mode that has no camera for the winner; listField keeps its value then, so the
    // winner's list is still woken.
    if (camera == ObjectiveBaseClass::kNone) camera = mode->GetCamIndex(ObjectiveBaseClass::kCamNoTeam);
    if (listField != 0 && mode->GetBSObject() != nullptr) {
      BSSendMessageToList(ScriptMessage::kActivate, *mode->GetBSObject(), nullptr, nullptr, listField);
    }
  }
  m_endCamera = camera;
}

void MultiPlayerLevelEnder::ShowEndCamera() {
  ForEachAvatar([this](SceneNode& node) {
    IMultiplayerPlayer* player = SceneNodeCast<IMultiplayerPlayer>(&node);
    if (player == nullptr) return;
    player->SetStaticCameraInUse(true, m_endCamera);
    const int index = player->GetAvatarContext().GetPlayerIndex();
    CFader::FadeIn(CFader::CLEAR, 0.0f, false, index, 1);
  });
  // Set even if no player was turned, since UpdateBehindStaticCam depends on it to keep the count
  // going.
  m_staticCameraInUse = true;
}

// Casts to the general avatar interface, so it also reaches avatars that ShowEndCamera skips for
// not being multiplayer players.
void MultiPlayerLevelEnder::FreezeEveryone() const {
  ForEachAvatar([](SceneNode& node) {
    if (IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(&node)) avatar->Enable(IAvatarContext::kPhysicsFrozenFlag);
  });
}

void MultiPlayerLevelEnder::AddRoundToMatchTotals() const {
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr || IsKillScoredMode(g_GameSettings.GetMPLevelObjectiveType())) return;
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    for (int side = 0; side < 2; ++side) {
      core->mpTeamMatchPoints[side] = core->mpTeamMatchPoints[side] + core->mpTeamRoundPoints[side];
    }
    return;
  }
  const int players = g_GameSettings.GetLocalPlayerCount();
  // The second bound keeps the index inside the per-player arrays whatever the player count says.
  // Match points of 5 and round points of 3 give 8; the round points are left as they are.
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
  // The drawn flag is tested before any winner, so a tie the tie-break has settled must have
  // lowered it by now.
  if (g_GameSettings.IsMPRoundDrawn()) {
    text = System::StringTable::Find(kTextTied);
  } else if (g_GameSettings.IsMultiplayerTeamGame()) {
    text = System::StringTable::Find(m_winningTeam == ETEAM_1 ? kTextAlliesWin : kTextAxisWins);
  } else if (m_winningAvatar != nullptr) {
    text = System::StringTable::FormatLocalizedString(kTextPlayerWins, m_winningAvatar->GetMultiplayerName());
  }
  // Passing the text through "%s" keeps a percent sign in a player's name from being read as a
  // format. Longer text is cut to 127 characters, and a null becomes the empty string, which sends
  // no message.
  std::snprintf(m_resultText, sizeof m_resultText, "%s", text != nullptr ? text : "");
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  if (m_resultText[0] != '\0' && steps.showAllPlayersMessage != nullptr) {
    steps.showAllPlayersMessage(kResultMessageType, m_resultText, nullptr);
  }
}

void MultiPlayerLevelEnder::Finish() {
  // Recorded before the statistics open, because that screen reads the winning side.
  if (SCoreGameSettings* core = g_GameSettings.GetCoreSettings()) core->SetWinningTeam(m_winningTeam);
  g_GameSettings.SetLevelCompleted(m_roundCompleted);
  const kestrel::game::Services& services = kestrel::game::g_services;
  if (services.hudSetDrawEnabled != nullptr) services.hudSetDrawEnabled(false);
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  if (steps.openRoundStatistics != nullptr) steps.openRoundStatistics(IsMatchOfOneRound());
  CFader::FadeIn(CColor{0, 0, 0, kClosingFadeAlpha}, kClosingFadeTicks, true, 0, 0);
  // Keeps both update paths from closing the round twice; Remove then takes the object out of the
  // scene without ending its life.
  m_finished = true;
  CScene::g_scene.Remove(*this);
}
