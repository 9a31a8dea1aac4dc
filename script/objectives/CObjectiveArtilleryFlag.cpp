/*
 * Runs a mode with one flag that a side wins by keeping its carrier inside one of its own drop
 * zones for the hold time. Initialize sorts the level's triggers into flag spawns and drop zones,
 * then spawns the flag. Picking it up enables and marks the carrier's zones, entering one starts
 * the hold, and BeginUpdate counts it up until the round ends. Leaving the zone or dropping the
 * flag only pauses the hold: one timer serves both sides and runs back at half speed while nobody
 * holds.
 */
#include "script/objectives/CObjectiveArtilleryFlag.h"

#include <algorithm>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ModePickups.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// Indexed by TeamSlot, for the alerts: team 1 is Allied, team 2 is Axis.
const char* const kSideNames[] = {"Allied", "Axis"};

}  // namespace

void CObjectiveArtilleryFlag::InitClass() {
  // The static local is built on the first call only, so calling this again registers nothing new.
  static BSObjectClassInfo s_info(kClassId, &CObjectiveArtilleryFlagConstructor, 1);
}

void CObjectiveArtilleryFlag::CObjectiveArtilleryFlagConstructor(BSObject* object, bool create) {
  CreateOrDeleteMode<CObjectiveArtilleryFlag>(object, create, s_state_Inactive, kObjectiveType);
}

CObjectiveArtilleryFlag::CObjectiveArtilleryFlag(BSObject* object) : ZoneMode(object) {
  const FlexProp& property = GetProperty();
  for (int team = 1; team <= kTeams; ++team) {
    const FlexPropList groups = property.GetList(kDropGroupFields[TeamSlot(team)]);
    // Groups listed beyond kGroupsPerTeam are ignored.
    const int count = std::min(kGroupsPerTeam, static_cast<int>(groups.GetCount()));
    for (int i = 0; i < count; ++i) m_dropGroups[TeamSlot(team)][i] = groups.Get(i);
  }
  m_holdTime = property.GetFloat(single_flag::kHoldTimeField) * kTicksPerSecond;
  // Written as a negated comparison so that a NaN is caught as well as a negative time. With 0 the
  // first update of a hold already satisfies the end test.
  if (!(m_holdTime >= 0.0f)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveArtilleryFlag %s: hold time below 0; a hold wins at once.\n",
                 NameOf(object));
    m_holdTime = 0.0f;
  }
}

// ---------------------------------------------------------------- level data

uint32_t CObjectiveArtilleryFlag::GetDropGroup(int team, int index) const {
  return IsTeam(team) && index >= 0 && index < kGroupsPerTeam ? m_dropGroups[TeamSlot(team)][index] : kNoGroup;
}

int CObjectiveArtilleryFlag::GetDropPositionCount(int team) const {
  return IsTeam(team) ? m_dropPositionCount[TeamSlot(team)] : 0;
}

// Membership goes by the trigger's categories. Team 1 is tested first, so a trigger in groups of
// both sides counts as team 1's; 0 means it is no drop zone.
int CObjectiveArtilleryFlag::TeamOfDropZone(const TriggerObject* trigger) const {
  if (trigger == nullptr) return 0;
  for (int team = 1; team <= kTeams; ++team) {
    for (const uint32_t group : m_dropGroups[TeamSlot(team)]) {
      if (group != kNoGroup && trigger->IsInCategory(group)) return team;
    }
  }
  return 0;
}

// The team must be 1 or 2, as it is used as an index unchecked. These positions serve the compass
// marks only: a zone beyond the limit goes unmarked, yet still works, because entering it is
// judged by TeamOfDropZone.
void CObjectiveArtilleryFlag::AddDropPosition(int team, const CVector3& position) {
  int& count = m_dropPositionCount[TeamSlot(team)];
  if (count == kMaxPositions) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveArtilleryFlag %s: more than %d %s drop zones; the rest are left out.\n",
                 NameOf(GetBSObject()), kMaxPositions, kSideNames[TeamSlot(team)]);
    return;
  }
  m_dropPositions[TeamSlot(team)][count++] = position;
}

void CObjectiveArtilleryFlag::AddAlliedDropsPosition(const CVector3& position) { AddDropPosition(1, position); }

void CObjectiveArtilleryFlag::AddAxisDropsPosition(const CVector3& position) { AddDropPosition(2, position); }

void CObjectiveArtilleryFlag::Initialize() {
  const int variation = g_GameSettings.GetMapVariation();
  for (const TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    const TriggerObject* trigger = *it;
    // The order matters: a trigger taken as a flag spawn is never considered as a drop zone, and
    // spawns are picked out before the basic-trigger test, which applies to drop zones alone.
    if (trigger == nullptr || m_flagSpawns.Take(*trigger, variation, GetBSObject()) || !trigger->IsBasicTrigger()) {
      continue;
    }
    if (const int team = TeamOfDropZone(trigger)) {
      CVector3 position;
      trigger->GetPosition(position);
      AddDropPosition(team, position);
    }
  }
  for (int team = 1; team <= kTeams; ++team) {
    if (m_dropGroups[TeamSlot(team)][0] == kNoGroup) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "ObjectiveArtilleryFlag %s: no %s drop list (field 0x%08X); that side has no drop zones.\n",
                   NameOf(GetBSObject()), kSideNames[TeamSlot(team)],
                   static_cast<unsigned>(kDropGroupFields[TeamSlot(team)]));
    }
  }
  m_flagSpawns.ReportWhenNone(variation, GetBSObject());
  // Has to follow the loop, since the spawn point is picked from what the loop collected.
  SpawnFlag();
}

// ---------------------------------------------------------------- the drop-zone slots

bool CObjectiveArtilleryFlag::IsPlayerInDropZone(const IAvatarContext* avatar) const {
  const auto end = std::end(m_inDropZone);
  return avatar != nullptr && std::find(std::begin(m_inDropZone), end, avatar) != end;
}

// An avatar holds at most one slot, however many zones it enters; leaving clears it. When all
// slots are taken the newcomer is simply not recorded.
void CObjectiveArtilleryFlag::SetPlayerInDropZone(IAvatarContext* avatar, bool in) {
  if (avatar == nullptr) return;
  if (!in) {
    std::replace(std::begin(m_inDropZone), std::end(m_inDropZone), avatar, static_cast<IAvatarContext*>(nullptr));
    return;
  }
  if (IsPlayerInDropZone(avatar)) return;
  const auto free = std::find(std::begin(m_inDropZone), std::end(m_inDropZone), nullptr);
  if (free != std::end(m_inDropZone)) *free = avatar;
}

// ---------------------------------------------------------------- the flag

void CObjectiveArtilleryFlag::SpawnFlag() {
  if (const CVector3* at = m_flagSpawns.Pick()) single_flag::CreateFlagAt(*at);
}

bool CObjectiveArtilleryFlag::CanPickupFlag(int32_t, IAvatarContext*) { return true; }

void CObjectiveArtilleryFlag::FlagPickedUp(int32_t, IAvatarContext* avatar, CStaticObject* object, bool remove) {
  if (avatar == nullptr) return;
  single_flag::GiveFlag(*avatar);
  m_carrierTeam = avatar->GetTeamEnum();
  if (remove) mode_pickups::RemoveTouched(object);
  // An avatar of neither side keeps the flag but gets no objective, as the team indexes the arrays
  // below.
  if (!IsTeam(m_carrierTeam)) return;
  SetDropsAsObjective(m_carrierTeam);
  MultiPlayerNarrator::BroadcastTeamSpecificMessage(kAnnounceFlagTaken, m_carrierTeam);
  // A player already standing in the zone triggers no new entry on taking the flag, so the hold
  // must be started here. The slots hold only players in their own side's zones, because
  // BaseEntered checks the team first.
  if (IsPlayerInDropZone(avatar)) {
    m_carrierInZone = avatar;
    OnFlagCaptured(m_carrierTeam);
  }
}

void CObjectiveArtilleryFlag::SendToDropGroups(int team, uint32_t message) {
  for (const uint32_t group : m_dropGroups[TeamSlot(team)]) {
    if (group != kNoGroup) SendToGroup(group, message);
  }
}

void CObjectiveArtilleryFlag::SetDropsAsObjective(int team) {
  SendToDropGroups(team, ScriptMessage::kEnable);
  for (int i = 0; i < m_dropPositionCount[TeamSlot(team)]; ++i) {
    // Marks are numbered by position index alone, the same numbers for either side, so one side's
    // marks must be removed before the other's are set.
    MPUtilities::MarkTeamOnEveryCompass(BeadNumber(i), team, m_dropPositions[TeamSlot(team)][i]);
  }
}

// Undoes SetDropsAsObjective for the side in m_carrierTeam, so it must run before that field is
// reset.
void CObjectiveArtilleryFlag::RemoveCurrentObjective() {
  const int team = m_carrierTeam == 1 ? 1 : 2;
  SendToDropGroups(team, ScriptMessage::kDisable);
  const int count = IsTeam(m_carrierTeam) ? m_dropPositionCount[TeamSlot(m_carrierTeam)] : 0;
  for (int i = 0; i < count; ++i) MPUtilities::UnmarkOnEveryCompass(BeadNumber(i));
}

// The accumulated time is kept; BeginUpdate wears it down from the next frame on.
void CObjectiveArtilleryFlag::StopHolding() {
  if (!m_holding) return;
  m_holding = false;
  m_carrierInZone = nullptr;
  MPUtilities::SetObjectiveTimerVisibilityForAllPlayers(false);
}

void CObjectiveArtilleryFlag::PlayerWithFlagDied(IAvatarContext* avatar) {
  // OnFlagDropped clears the avatar's flag mark, so a second report of the same death stops here.
  if (avatar == nullptr || !avatar->CTFHasFlag()) return;
  single_flag::DropFlagBelow(*avatar);
  OnFlagDropped(avatar);
}

void CObjectiveArtilleryFlag::OnFlagDropped(IAvatarContext* avatar) {
  avatar->SetCTFHasFlag(false);
  // Needs the carrier's team to know which zones to disable and which marks to remove, hence the
  // reset comes after it.
  RemoveCurrentObjective();
  m_carrierTeam = 0;
  StopHolding();
}

void CObjectiveArtilleryFlag::OnFlagCaptured(int team) {
  if (!IsTeam(team)) return;
  MultiPlayerNarrator::BroadcastTeamSpecificMessage(kAnnounceHoldStarted, m_carrierTeam);
  m_holding = true;
  MPUtilities::SetObjectiveTimerTeamColorForAllPlayers(static_cast<ETeam>(team));
  // The display shows the time left, not the time held. With a hold time of 3600 and 1200 already
  // held it starts at 2400; after 600 ticks outside the zone the timer has fallen to 900, so the
  // next hold starts at 2700.
  MPUtilities::SetObjectiveTimerTicksForAllPlayers(m_holdTime - m_holdTimer);
  MPUtilities::SetObjectiveTimerVisibilityForAllPlayers(true);
}

// ---------------------------------------------------------------- the drop zones

void CObjectiveArtilleryFlag::BaseEntered(int team, IAvatarContext* avatar) {
  if (!IsTeam(team) || avatar == nullptr || avatar->GetTeamEnum() != team) return;
  SetPlayerInDropZone(avatar, true);
  if (!avatar->CTFHasFlag()) return;
  m_carrierInZone = avatar;
  OnFlagCaptured(team);
}

void CObjectiveArtilleryFlag::BaseLeft(int team, IAvatarContext* avatar) {
  if (!IsTeam(team) || avatar == nullptr || avatar->GetTeamEnum() != team) return;
  SetPlayerInDropZone(avatar, false);
  // A teammate without the flag walking out leaves the hold running.
  if (avatar->CTFHasFlag()) StopHolding();
}

void CObjectiveArtilleryFlag::OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  if (const int team = TeamOfDropZone(trigger)) BaseEntered(team, avatar);
}

void CObjectiveArtilleryFlag::OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  if (const int team = TeamOfDropZone(trigger)) BaseLeft(team, avatar);
}

// ---------------------------------------------------------------- each frame

void CObjectiveArtilleryFlag::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  // Once the round end is in the scene the hold timer stands still.
  if (MultiPlayerLevelEnder::IsAddedToSceneGraph()) return;
  for (IAvatarContext*& standing : m_inDropZone) {
    // Clears the dying, so the slot is free again and the avatar is not taken to be in the zone at
    // a later pickup.
    if (standing != nullptr && standing->IsDying()) standing = nullptr;
  }
  if (!m_holding) {
    // Half speed downwards: 100 ticks without a hold cost 50 ticks of progress, never going below
    // 0.
    m_holdTimer = std::max(0.0f, m_holdTimer - 0.5f * ticks);
    return;
  }
  m_holdTimer += ticks;
  MPUtilities::SetObjectiveTimerTicksForAllPlayers(m_holdTime - m_holdTimer);
  if (m_holdTimer < m_holdTime) return;
  // Cleared first so that later frames do not end the round again. The carrier's team is still set
  // here, because dropping the flag would have stopped the hold.
  m_holding = false;
  MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(m_carrierTeam), nullptr);
}
