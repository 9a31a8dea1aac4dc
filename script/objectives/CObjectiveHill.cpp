/*
 * Keeps the list of players standing on one hill and turns it, frame by frame, into a signed
 * capture meter. Trigger calls edit the list; BeginUpdate recounts the living, moves the meter,
 * drops an owner pushed back to zero, then tests both ends of the scale. Ownership changes go
 * through LoseHill and OnTeamCapturedHill, which keep m_owner equal to the manager's copy, from
 * which the manager decides the round.
 */
#include "script/objectives/CObjectiveHill.h"

#include <algorithm>

#include "player/interfaces/PlayerSteps.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/CObjectiveHillMgr.h"

CObjectiveHill::CObjectiveHill(CObjectiveHillMgr& manager, int32_t index, float captureMaximum)
    : m_manager(manager), m_index(index), m_captureMaximum(captureMaximum) {}

void CObjectiveHill::TrigEntered(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  if (std::find(m_players, m_players + m_numPlayers, avatar) != m_players + m_numPlayers) return;
  if (m_numPlayers == kMaxPlayers) return;
  m_players[m_numPlayers++] = avatar;
  UpdatePlayerCounts();
}

void CObjectiveHill::TrigExit(IAvatarContext* avatar) {
  IAvatarContext** end = m_players + m_numPlayers;
  IAvatarContext** found = std::find(m_players, end, avatar);
  if (avatar == nullptr || found == end) return;
  // The list stays packed because UpdatePlayerCounts reads the first m_numPlayers entries without
  // a null test. Removing B from {A, B, C} gives {A, C, C}, then the last slot is cleared.
  std::copy(found + 1, end, found);
  m_players[--m_numPlayers] = nullptr;
  UpdatePlayerCounts();
}

void CObjectiveHill::UpdatePlayerCounts() {
  m_alliedCount = 0;
  m_axisCount = 0;
  for (int i = 0; i < m_numPlayers; ++i) {
    const IAvatarContext* avatar = m_players[i];
    // A dead player stays in the list but counts for nobody.
    if (avatar->GetHealth() <= 0.0f) continue;
    if (avatar->GetTeamEnum() == ETEAM_1) ++m_alliedCount;
    if (avatar->GetTeamEnum() == ETEAM_2) ++m_axisCount;
  }
}

float CObjectiveHill::GetPercentCompleted() const {
  // A maximum of 0 cannot be divided by, so only the sign of the progress is reported.
  if (m_captureMaximum <= 0.0f) return m_progress > 0.0f ? 1.0f : (m_progress < 0.0f ? -1.0f : 0.0f);
  return std::clamp(m_progress / m_captureMaximum, -1.0f, 1.0f);
}

void CObjectiveHill::SetLocation(Location location) { m_location = location; }

void CObjectiveHill::SetHillPosition(const CVector3& position) {
  m_position = position;
  UpdateHillOnCompass();
}

// The hill's one bead is replaced, not added to: a compass holds few beads.
void CObjectiveHill::UpdateHillOnCompass() {
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  if (steps.markTeamOnCompass == nullptr) return;
  // The number is the same on each call, so the unmark below finds the bead set before.
  const uint32_t bead = CObjectiveHillMgr::kClassId + static_cast<uint32_t>(m_index);
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(i));
    CCamera* camera = avatar != nullptr ? avatar->GetCamera() : nullptr;
    if (camera == nullptr) continue;
    if (steps.unmarkOnCompass != nullptr) steps.unmarkOnCompass(*camera, bead);
    steps.markTeamOnCompass(*camera, bead, m_owner, m_position);
  }
}

void CObjectiveHill::LoseHill() {
  m_manager.ShowNeutralFlag(m_index);
  m_owner = ETEAM_NONE;
  m_manager.SetOwner(m_index, ETEAM_NONE);
  UpdateHillOnCompass();
  MPUtilities::PlayGlobalSound(kSoundHillChanged);
}

void CObjectiveHill::OnTeamCapturedHill(ETeam team) {
  if (team != ETEAM_1 && team != ETEAM_2) return;
  if (team == ETEAM_2) {
    m_manager.ShowAxisFlag(m_index);
    // Overshoot is cut off: with a maximum of 600, a meter at 600.5 becomes 600.
    m_progress = m_captureMaximum;
  } else {
    m_manager.ShowAlliesFlag(m_index);
    m_progress = -m_captureMaximum;
  }
  m_owner = team;
  // The manager must know the new owner before GetTeamWithAllHills is asked below.
  m_manager.SetOwner(m_index, team);
  UpdateHillOnCompass();
  // The capture that completes a sweep of all hills is announced by the manager.
  if (m_manager.GetTeamWithAllHills() == ETEAM_NONE) {
    MultiPlayerNarrator::BroadcastBlitzkriegSpecificMessage(kAnnounceHillCaptured, m_location, team);
  }
  MPUtilities::PlayGlobalSound(kSoundHillChanged);
}

void CObjectiveHill::BeginUpdate(float ticks) {
  // The constructor could not send this: the manager raises its hill count only afterwards, so the
  // index would still find no group.
  if (m_firstUpdate) {
    m_firstUpdate = false;
    m_manager.ShowNeutralFlag(m_index);
  }
  if (m_manager.IsRoundWon()) return;
  UpdatePlayerCounts();
  // Numbers do not add speed, and a contested or empty hill keeps its progress.
  if (m_alliedCount > 0 && m_axisCount == 0) m_progress -= ticks;
  if (m_axisCount > 0 && m_alliedCount == 0) m_progress += ticks;
  // With a maximum of 600, an Allied hill at -600 needs 600 Axis ticks to turn neutral and 600
  // more to be captured.
  if ((m_owner == ETEAM_1 && m_progress >= 0.0f) || (m_owner == ETEAM_2 && m_progress <= 0.0f)) LoseHill();
  if (m_progress >= m_captureMaximum) {
    if (m_owner == ETEAM_2) {
      m_progress = m_captureMaximum;
    } else {
      OnTeamCapturedHill(ETEAM_2);
    }
  } else if (m_progress <= -m_captureMaximum) {
    if (m_owner == ETEAM_1) {
      m_progress = -m_captureMaximum;
    } else {
      OnTeamCapturedHill(ETEAM_1);
    }
  }
}
