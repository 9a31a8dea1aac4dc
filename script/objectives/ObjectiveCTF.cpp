/*
 * Runs capture the flag for two sides: it lays each side's flag at its base, follows it as players
 * take, drop, return and capture it, counts the captures and ends the round. Reports of touched
 * flags and dead carriers, and players entering or leaving a base, all work on the same per-side
 * arrays, indexed by TeamSlot. A capture needs the side's own flag at base; otherwise the carrier
 * is noted as waiting and scores when that flag returns. Initialize has to find the bases before
 * flags can be laid at them.
 */
#include "script/objectives/ObjectiveCTF.h"

#include "core/GameTicks.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "scene/CScene.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ModePickups.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The side whose flag the pickup kind is; 0 for a kind that is no side's flag.
int TeamOfFlag(int32_t powerupType) {
  for (int team = 1; team <= ObjectiveCTF::kTeams; ++team) {
    if (ObjectiveCTF::kFlagPickups[ObjectiveCTF::TeamSlot(team)] == powerupType) return team;
  }
  return 0;
}

void ShowPlayer(IAvatarContext* avatar, const char* text) {
  const auto show = kestrel::script::g_steps.showPlayerMessage;
  if (avatar == nullptr || text == nullptr || show == nullptr) return;
  show(avatar, kestrel::script::kModeMessageType, text);
}

// Every local player of the side gets the text.
void ShowTeam(int team, uint32_t textId) {
  const char* text = System::StringTable::Find(textId);
  if (text == nullptr) return;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(i));
    if (avatar != nullptr && avatar->GetTeamEnum() == team) ShowPlayer(avatar, text);
  }
}

}  // namespace

void ObjectiveCTF::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveCTFConstructor, 1); }

void ObjectiveCTF::ObjectiveCTFConstructor(BSObject* object, bool create) {
  CreateOrDeleteMode<ObjectiveCTF>(object, create, s_state_Inactive, kObjectiveType);
}

ObjectiveCTF::ObjectiveCTF(BSObject* object) : ZoneMode(object) {
  const FlexProp& property = GetProperty();
  for (int team = 1; team <= kTeams; ++team) {
    const FlexPropList bases = property.GetList(kBaseListFields[TeamSlot(team)]);
    // Only the first group listed is the side's base, and a group of 0 means no base wherever it
    // is read below.
    if (bases.GetCount() > 0) m_baseGroups[TeamSlot(team)] = bases.Get(0);
  }
  m_singleCapture = property.GetBool(kSingleCaptureField);
  m_reminderSeconds = property.GetInt(kReminderSecondsField);
  if (m_reminderSeconds < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveCTF %s: reminder interval %d s is below 0; no reminders.\n",
                 NameOf(object), static_cast<int>(m_reminderSeconds));
    m_reminderSeconds = 0;
  }
  SetScoreLimitFrom(kCaptureLimitField);
}

// ---------------------------------------------------------------- per side

bool ObjectiveCTF::IsFlagOnBase(int team) const { return IsTeam(team) && m_flagAtBase[TeamSlot(team)]; }

void ObjectiveCTF::SetIsFlagOnBase(int team, bool atBase) {
  if (IsTeam(team)) m_flagAtBase[TeamSlot(team)] = atBase;
}

bool ObjectiveCTF::HoldsEnemyFlag(int team) const { return IsTeam(team) && m_holdsEnemyFlag[TeamSlot(team)]; }

IAvatarContext* ObjectiveCTF::GetWaitingCarrier(int team) const {
  return IsTeam(team) ? m_waitingCarrier[TeamSlot(team)] : nullptr;
}

int32_t ObjectiveCTF::GetCaptures(int team) const { return IsTeam(team) ? m_captures[TeamSlot(team)] : 0; }

bool ObjectiveCTF::HasBase(int team) const { return IsTeam(team) && m_hasBase[TeamSlot(team)]; }

const CVector3& ObjectiveCTF::GetBasePosition(int team) const {
  static const CVector3 s_none(0.0f, 0.0f, 0.0f);
  return IsTeam(team) ? m_basePositions[TeamSlot(team)] : s_none;
}

uint32_t ObjectiveCTF::GetBaseGroup(int team) const { return IsTeam(team) ? m_baseGroups[TeamSlot(team)] : 0; }

CStaticObject* ObjectiveCTF::GetFlagOnGround(int team) const {
  return IsTeam(team) ? m_flagOnGround[TeamSlot(team)] : nullptr;
}

void ObjectiveCTF::SendToBase(int team, uint32_t message) {
  const uint32_t group = GetBaseGroup(team);
  if (group != 0) SendToGroup(group, message);
}

// ---------------------------------------------------------------- the flags on the ground

void ObjectiveCTF::Initialize() {
  for (const TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    const TriggerObject* trigger = *it;
    if (trigger == nullptr || !trigger->IsFlagSpawnPoint()) continue;
    for (int team = 1; team <= kTeams; ++team) {
      const uint32_t group = m_baseGroups[TeamSlot(team)];
      if (group == 0 || !trigger->IsInCategory(group)) continue;
      // With several spawn points in a side's group, the last in the list sets the position.
      trigger->GetPosition(m_basePositions[TeamSlot(team)]);
      m_hasBase[TeamSlot(team)] = true;
      // This leaves only the loop over sides, so a spawn point in both groups serves side 1.
      break;
    }
  }
  for (int team = 1; team <= kTeams; ++team) {
    if (m_baseGroups[TeamSlot(team)] == 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveCTF %s: team %d names no base group; its flag is left out.\n",
                   NameOf(GetBSObject()), team);
    } else if (!m_hasBase[TeamSlot(team)]) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "ObjectiveCTF %s: team %d's base group 0x%08X holds no flag spawn point; its flag is left out.\n",
                   NameOf(GetBSObject()), team, static_cast<unsigned>(m_baseGroups[TeamSlot(team)]));
    }
  }
  // The base search and its alerts run for single capture too, which just lays no flags at the
  // start.
  if (m_singleCapture) return;
  for (int team = 1; team <= kTeams; ++team) SpawnFlag(team);
}

void ObjectiveCTF::SpawnFlag(int team) {
  if (!IsTeam(team)) return;
  // A side without a base gets no object, yet its flag counts as at base, so BaseEntered doesn't
  // keep that side waiting for it.
  if (m_hasBase[TeamSlot(team)]) DumpFlag(team, m_basePositions[TeamSlot(team)]);
  m_flagAtBase[TeamSlot(team)] = true;
  // A flag at home can't be in enemy hands: with side 1's flag back, side 2 holds none.
  m_holdsEnemyFlag[TeamSlot(OtherTeam(team))] = false;
}

void ObjectiveCTF::DumpFlag(int team, const CVector3& position) {
  if (!IsTeam(team)) return;
  // A full dump pool stores null here, so the slot doesn't keep the former pickup's pointer.
  m_flagOnGround[TeamSlot(team)] =
      mode_pickups::LayOnGround(position, kFlagDumpTypes[TeamSlot(team)], kFlagPickups[TeamSlot(team)]);
}

// ---------------------------------------------------------------- what the players report

bool ObjectiveCTF::CanPickupFlag(int32_t powerupType, IAvatarContext* avatar) {
  if (avatar == nullptr) return false;
  const int flagTeam = TeamOfFlag(powerupType);
  // Only a player's own flag at its base is refused. Side 1's flag dropped in the field may be
  // touched by side 1, which returns it, and a kind that is no flag passes.
  return !(flagTeam != 0 && flagTeam == avatar->GetTeamEnum() && IsFlagOnBase(flagTeam));
}

void ObjectiveCTF::FlagPickedUp(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object, bool remove) {
  const int flagTeam = TeamOfFlag(powerupType);
  if (avatar == nullptr || flagTeam == 0) return;
  if (remove) mode_pickups::RemoveTouched(object);
  // Clears the slot only for the pickup it remembers; the address is compared, not followed, as
  // the object may already be marked for destruction.
  if (m_flagOnGround[TeamSlot(flagTeam)] == object) m_flagOnGround[TeamSlot(flagTeam)] = nullptr;
  const int team = avatar->GetTeamEnum();
  if (flagTeam == team) {
    OnFlagReturned(team, avatar);
    return;
  }
  if (!IsTeam(team)) return;
  avatar->SetCTFFlagType(powerupType);
  avatar->SetCTFHasFlag(true);
  avatar->SetCTFDropZoneInfo(static_cast<int32_t>(kClassId), GetBasePosition(team));
  m_holdsEnemyFlag[TeamSlot(team)] = true;
  // While the side holds the enemy flag its own base is enabled, as the place to bring it; a drop,
  // capture or return disables it again.
  SendToBase(team, ScriptMessage::kEnable);
  if (avatar->GetCamera() != nullptr) {
    const char* flagName = System::StringTable::Find(kTextFlagNames[TeamSlot(flagTeam)]);
    const uint32_t format = IsFlagOnBase(flagTeam) ? kTextTakenFromBase : kTextTakenElsewhere;
    ShowPlayer(avatar, System::StringTable::FormatLocalizedString(format, flagName != nullptr ? flagName : ""));
  }
  MultiPlayerNarrator::BroadcastTeamSpecificMessage(kAnnounceFlagTaken, flagTeam);
  // Cleared only now, since the text above asks IsFlagOnBase to tell a flag taken from its base
  // from one picked up elsewhere.
  m_flagAtBase[TeamSlot(flagTeam)] = false;
}

void ObjectiveCTF::PlayerWithFlagDied(IAvatarContext* avatar) {
  if (avatar == nullptr || !avatar->CTFHasFlag()) return;
  const int flagTeam = TeamOfFlag(avatar->GetCTFFlagType());
  const SceneNode* node = avatar->GetAvatarNode();
  // The flag is laid below its carrier's position and still counts as away from base, so its own
  // side can return it by touch.
  if (flagTeam != 0 && node != nullptr) DumpFlag(flagTeam, node->GetPosition());
  OnFlagDropped(avatar);
}

void ObjectiveCTF::OnFlagDropped(IAvatarContext* avatar) {
  const int flagTeam = TeamOfFlag(avatar->GetCTFFlagType());
  const int team = avatar->GetTeamEnum();
  avatar->SetCTFHasFlag(false);
  if (IsTeam(team)) {
    m_holdsEnemyFlag[TeamSlot(team)] = false;
    // A carrier who died waiting in his base would otherwise score at the next return of his
    // side's flag.
    m_waitingCarrier[TeamSlot(team)] = nullptr;
    SendToBase(team, ScriptMessage::kDisable);
  }
  if (flagTeam != 0) MultiPlayerNarrator::BroadcastTeamSpecificMessage(kAnnounceFlagDropped, flagTeam);
}

void ObjectiveCTF::OnFlagReturned(int team, IAvatarContext*) {
  if (!IsTeam(team)) return;
  MultiPlayerNarrator::BroadcastTeamSpecificMessage(kAnnounceFlagReturned, team);
  SpawnFlag(team);
  if (IAvatarContext* waiting = m_waitingCarrier[TeamSlot(team)]) {
    // Emptied before the capture so that one wait scores once. For example, side 1's carrier waits
    // with side 2's flag; a teammate returns side 1's flag, SpawnFlag lays it, and the capture
    // then counts for side 1.
    m_waitingCarrier[TeamSlot(team)] = nullptr;
    OnFlagCaptured(team, waiting);
  }
  // With this flag home the other side has nothing to bring in, so its base is disabled.
  SendToBase(OtherTeam(team), ScriptMessage::kDisable);
}

void ObjectiveCTF::OnFlagCaptured(int team, IAvatarContext* avatar) {
  if (!IsTeam(team) || avatar == nullptr) return;
  if (!m_singleCapture) {
    const auto showAll = kestrel::script::g_steps.showAllPlayersMessage;
    const char* text = System::StringTable::Find(kTextCaptured[TeamSlot(team)]);
    if (showAll != nullptr && text != nullptr) showAll(kestrel::script::kModeMessageType, text, nullptr);
  }
  SendToBase(team, ScriptMessage::kDisable);
  g_GameSettings.AddMPPlayerPoints(avatar->GetAvatarNode(), 1);
  ++m_captures[TeamSlot(team)];
  // Lays the captured flag at its own base and, within SpawnFlag, clears this side's hold on it.
  SpawnFlag(OtherTeam(team));
  // A limit below 1 is none: only the clock ends such a round.
  const int32_t limit = GetScoreLimit();
  // The count was raised above, so with a limit of 3 the capture that takes 2 to 3 ends the round.
  const bool limitReached = limit >= 1 && (m_captures[0] >= limit || m_captures[1] >= limit);
  if (m_singleCapture || limitReached) {
    MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(team), nullptr);
  }
  // SpawnFlag cleared only the side's record; the player's own mark has to go too, or entering the
  // base again could score again.
  avatar->SetCTFHasFlag(false);
}

// ---------------------------------------------------------------- the bases

void ObjectiveCTF::BaseEntered(int team, IAvatarContext* avatar) {
  if (!IsTeam(team) || avatar == nullptr || !avatar->CTFHasFlag() || avatar->GetTeamEnum() != team) return;
  if (TeamOfFlag(avatar->GetCTFFlagType()) != OtherTeam(team)) return;
  if (IsFlagOnBase(team)) {
    OnFlagCaptured(team, avatar);
  } else {
    // His side's flag is away, so he is kept as the waiting carrier for OnFlagReturned to score.
    m_waitingCarrier[TeamSlot(team)] = avatar;
  }
}

void ObjectiveCTF::BaseExited(int team, IAvatarContext* avatar) {
  // The same tests as on entry, so a teammate without the flag who walks out doesn't cancel the
  // carrier's wait.
  if (!IsTeam(team) || avatar == nullptr || !avatar->CTFHasFlag() || avatar->GetTeamEnum() != team) return;
  if (TeamOfFlag(avatar->GetCTFFlagType()) != OtherTeam(team)) return;
  m_waitingCarrier[TeamSlot(team)] = nullptr;
}

int ObjectiveCTF::BaseOf(const TriggerObject* trigger) const {
  if (trigger == nullptr) return 0;
  for (int team = 1; team <= kTeams; ++team) {
    const uint32_t group = m_baseGroups[TeamSlot(team)];
    if (group != 0 && trigger->IsInCategory(group)) return team;
  }
  return 0;
}

void ObjectiveCTF::OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  if (const int team = BaseOf(trigger)) BaseEntered(team, avatar);
}

void ObjectiveCTF::OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  if (const int team = BaseOf(trigger)) BaseExited(team, avatar);
}

// ---------------------------------------------------------------- reminders

void ObjectiveCTF::RemindTeams(int holdingTeam) {
  ShowTeam(holdingTeam, kTextHoldingReminder);
  ShowTeam(OtherTeam(holdingTeam), kTextHeldReminder);
}

void ObjectiveCTF::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  m_reminderTimer += ticks;
  if (m_reminderSeconds <= 0 || m_reminderTimer <= static_cast<float>(m_reminderSeconds) * kTicksPerSecond) return;
  // One timer serves both sides and runs whether or not a flag is held, so the first reminder
  // after a pickup may come at any point within the interval.
  m_reminderTimer = 0.0f;
  for (int team = 1; team <= kTeams; ++team) {
    if (m_holdsEnemyFlag[TeamSlot(team)]) RemindTeams(team);
  }
}
