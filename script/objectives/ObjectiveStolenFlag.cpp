/*
 * Plays the round as a cycle around one flag: Initialize gathers spawn points and drop zones,
 * SpawnFlag lays the flag, FlagPickedUp chooses and enables a zone, trigger messages set or clear
 * m_inZone, and BeginUpdate turns time in the zone into Deliver, which scores and starts the wait
 * for the next flag. The drop arrays share an index: slot i of the groups, positions and filled
 * marks is one zone. Flag and zone share one compass bead number, so the old bead goes before the
 * new one is set.
 */
#include "script/objectives/ObjectiveStolenFlag.h"

#include <algorithm>

#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/objectives/ModePickups.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

void ObjectiveStolenFlag::InitClass() {
  // A function-local static is built once, so a repeated call registers nothing more.
  static BSObjectClassInfo s_info(kClassId, &ObjectiveStolenFlagConstructor, 1);
}

void ObjectiveStolenFlag::ObjectiveStolenFlagConstructor(BSObject* object, bool create) {
  // The mode starts in Inactive, so nothing is gathered or laid until the level start message runs
  // Initialize.
  CreateOrDeleteMode<ObjectiveStolenFlag>(object, create, s_state_Inactive, kObjectiveType);
}

ObjectiveStolenFlag::ObjectiveStolenFlag(BSObject* object) : ZoneMode(object) {
  const FlexProp& property = GetProperty();
  const FlexPropList groups = property.GetList(kDropGroupsField);
  for (int i = 0; i < static_cast<int>(groups.GetCount()); ++i) {
    // The test comes before the write, so the array cannot overflow: with eight groups listed, 0
    // to 5 are kept and the message is printed once, at i = 6.
    if (m_dropGroupCount == kMaxDrops) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "ObjectiveStolenFlag %s: %d drop groups, more than %d; the rest are left out.\n",
                   NameOf(object), static_cast<int>(groups.GetCount()), kMaxDrops);
      break;
    }
    m_dropGroups[m_dropGroupCount++] = groups.Get(i);
  }
  m_holdTime = WholeSecondsAsTicks(single_flag::kHoldTimeField, kClassName, "hold time");
  m_respawnDelay = WholeSecondsAsTicks(kRespawnSecondsField, kClassName, "respawn delay");
  SetScoreLimitFrom(kScoreLimitField);
}

// ---------------------------------------------------------------- level data

bool ObjectiveStolenFlag::IsInDropGroups(const TriggerObject* trigger) const {
  if (trigger == nullptr) return false;
  for (int i = 0; i < m_dropGroupCount; ++i) {
    if (trigger->IsInCategory(m_dropGroups[i])) return true;
  }
  return false;
}

void ObjectiveStolenFlag::AddDropPosition(const TriggerObject* trigger, const CVector3& position) {
  if (trigger == nullptr) return;
  for (int i = 0; i < m_dropGroupCount; ++i) {
    if (!trigger->IsInCategory(m_dropGroups[i])) continue;
    // The first matching group decides alone: a trigger in groups 0 and 2 is left out when slot 0
    // is filled, even if slot 2 is empty.
    if (m_dropFilled[i]) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "ObjectiveStolenFlag %s: drop group 0x%08X has a second drop zone %s; left out.\n",
                   NameOf(GetBSObject()), static_cast<unsigned>(m_dropGroups[i]), trigger->GetName());
      return;
    }
    m_dropPositions[i] = position;
    m_dropFilled[i] = true;
    // Slots may be filled with gaps, so this count is no upper index; ChooseDrop walks the whole
    // array and tests m_dropFilled.
    ++m_dropCount;
    return;
  }
}

void ObjectiveStolenFlag::Initialize() {
  const int variation = g_GameSettings.GetMapVariation();
  for (const TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    const TriggerObject* trigger = *it;
    // Take is asked first and also answers true for a spawn point of another variation, so no
    // spawn point is tried as a drop zone.
    if (trigger == nullptr || m_flagSpawns.Take(*trigger, variation, GetBSObject())) continue;
    if (trigger->IsBasicTrigger() && IsInDropGroups(trigger)) {
      CVector3 position;
      trigger->GetPosition(position);
      AddDropPosition(trigger, position);
    }
  }
  m_flagSpawns.ReportWhenNone(variation, GetBSObject());
  if (m_dropCount < 2) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ObjectiveStolenFlag %s: %d drop zones, fewer than two; the carrier is sent to the nearest.\n",
                 NameOf(GetBSObject()), m_dropCount);
  }
  SpawnFlag();
}

// ---------------------------------------------------------------- the flag

void ObjectiveStolenFlag::SpawnFlag() {
  const CVector3* at = m_flagSpawns.Pick();
  if (at == nullptr) return;
  m_flagOnGround = single_flag::CreateFlagAt(*at);
  single_flag::MarkFlashingOnEveryCompass(kBeadNumber, kBeadTeam, *at);
}

bool ObjectiveStolenFlag::CanPickupFlag(int32_t, IAvatarContext*) { return true; }

int ObjectiveStolenFlag::ChooseDrop(const CVector3& takerPosition) const {
  int nearest = -1;
  float nearestDistance = 0.0f;
  for (int i = 0; i < kMaxDrops; ++i) {
    if (!m_dropFilled[i]) continue;
    const CVector3 d = m_dropPositions[i] - takerPosition;
    // Squared distances order the zones as true ones would, so no root is needed.
    const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
    if (nearest < 0 || distance < nearestDistance) {
      nearest = i;
      nearestDistance = distance;
    }
  }
  int others[kMaxDrops];
  int otherCount = 0;
  for (int i = 0; i < kMaxDrops; ++i) {
    if (m_dropFilled[i] && i != nearest) others[otherCount++] = i;
  }
  // Filled slots 0, 1 and 3 at squared distances 25, 9 and 100 leave others = {0, 3}, so an index
  // of 1 gives slot 3. With one zone others is empty, PickIndex gives -1 and the nearest is
  // returned; with none, nearest is still -1.
  const int pick = single_flag::PickIndex(otherCount);
  return pick >= 0 ? others[pick] : nearest;
}

void ObjectiveStolenFlag::FlagPickedUp(int32_t, IAvatarContext* avatar, CStaticObject* object, bool remove) {
  if (avatar == nullptr) return;
  single_flag::GiveFlag(*avatar);
  if (remove) mode_pickups::RemoveTouched(object);
  // The pointer is only compared here, not followed, since the object may already be removed.
  if (m_flagOnGround == object) m_flagOnGround = nullptr;
  const SceneNode* node = avatar->GetAvatarNode();
  m_chosenDrop = ChooseDrop(node != nullptr ? node->GetPosition() : CVector3(0.0f, 0.0f, 0.0f));
  m_chosenDropGroup = m_chosenDrop >= 0 ? m_dropGroups[m_chosenDrop] : 0;
  // The flag's bead goes first: the zone's bead has the same number, and the reverse order would
  // take the new one off.
  MPUtilities::UnmarkOnEveryCompass(kBeadNumber);
  SetDropAsObjective();
  single_flag::AnnounceTaken(*avatar, kAnnounceTakenTeam, kAnnounceTakenPlayer);
}

void ObjectiveStolenFlag::SetDropAsObjective() {
  if (m_chosenDrop < 0) return;
  SendToGroup(m_chosenDropGroup, ScriptMessage::kEnable);
  single_flag::MarkFlashingOnEveryCompass(kBeadNumber, kBeadTeam, m_dropPositions[m_chosenDrop]);
}

void ObjectiveStolenFlag::RemoveDropObjective() {
  if (m_chosenDrop >= 0) {
    SendToGroup(m_chosenDropGroup, ScriptMessage::kDisable);
  }
  MPUtilities::UnmarkOnEveryCompass(kBeadNumber);
}

void ObjectiveStolenFlag::PlayerWithFlagDied(IAvatarContext* avatar) {
  if (avatar == nullptr || !avatar->CTFHasFlag()) return;
  m_flagOnGround = single_flag::DropFlagBelow(*avatar);
  OnFlagDropped(avatar);
}

void ObjectiveStolenFlag::OnFlagDropped(IAvatarContext* avatar) {
  avatar->SetCTFHasFlag(false);
  RemoveDropObjective();
  // With the pointer cleared, Deliver cannot credit the dead carrier. m_timer keeps its value and
  // drains in BeginUpdate, so a quick retaking may find part of the hold still filled.
  if (m_inZone) {
    m_inZone = false;
    m_carrier = nullptr;
  }
  if (const SceneNode* node = avatar->GetAvatarNode()) {
    CMatrix ground(true);
    MPUtilities::RayCastToGround(node->GetPosition(), ground);
    single_flag::MarkFlashingOnEveryCompass(kBeadNumber, kBeadTeam, ground.GetPos());
  }
}

// ---------------------------------------------------------------- the drop zones

bool ObjectiveStolenFlag::IsChosenDrop(const TriggerObject* trigger) const {
  // m_chosenDrop keeps its value after a delivery or a drop; the callers' CTFHasFlag test keeps
  // the old zone from counting then.
  return m_chosenDrop >= 0 && trigger != nullptr && trigger->IsInCategory(m_chosenDropGroup);
}

void ObjectiveStolenFlag::OnFlagCaptured(int) { m_inZone = true; }

void ObjectiveStolenFlag::DropZoneEntered(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (avatar == nullptr || !avatar->CTFHasFlag() || !IsChosenDrop(trigger)) return;
  m_carrier = avatar;
  OnFlagCaptured(avatar->GetTeamEnum());
}

void ObjectiveStolenFlag::DropZoneLeft(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (avatar == nullptr || !avatar->CTFHasFlag() || !m_inZone || !IsChosenDrop(trigger)) return;
  m_inZone = false;
  m_carrier = nullptr;
}

void ObjectiveStolenFlag::OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (avatar != nullptr && IsInDropGroups(trigger)) DropZoneEntered(trigger, avatar);
}

void ObjectiveStolenFlag::OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (avatar != nullptr && IsInDropGroups(trigger)) DropZoneLeft(trigger, avatar);
}

// ---------------------------------------------------------------- each frame

void ObjectiveStolenFlag::Deliver() {
  MPUtilities::PlayGlobalSound(kDeliveredSound);
  IAvatarContext* carrier = m_carrier;
  if (carrier != nullptr) g_GameSettings.AddMPPlayerPoints(carrier->GetAvatarNode(), 1);
  m_inZone = false;
  m_respawnPending = true;
  m_timer = 0.0f;
  if (carrier != nullptr) carrier->SetCTFHasFlag(false);
  RemoveDropObjective();
  // Comes after the point is added, since it compares the new score with the limit.
  if (carrier != nullptr) single_flag::EndRoundWhenScoreEqualsLimit(*carrier, GetScoreLimit());
  m_carrier = nullptr;
}

void ObjectiveStolenFlag::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  // Once the round end is in the scene, the hold and the respawn wait stand still, so no late
  // delivery scores.
  if (MultiPlayerLevelEnder::IsAddedToSceneGraph()) return;
  if (m_inZone) {
    m_timer += ticks;
    if (m_timer >= m_holdTime) Deliver();
  } else if (m_timer > 0.0f) {
    // Away from the zone the hold drains at half speed: 300 ticks gathered and then 200 ticks away
    // leave 200.
    m_timer = std::max(0.0f, m_timer - 0.5f * ticks);
  }
  if (m_respawnPending) {
    m_timer += ticks;
    if (m_timer >= m_respawnDelay) {
      m_respawnPending = false;
      m_timer = 0.0f;
      SpawnFlag();
    }
  }
}
