/*
 * Runs a fetch-and-carry mode on a fixed array of item records, one for each spawn point found by
 * Initialize. BeginUpdate drives it: it advances the home-point timers, delivers finished items,
 * orders new ones and then tests the score limit. Pickup and death callbacks move an item between
 * the ground and a player, who holds only the record's index. A record stays in play from creation
 * to delivery, carried or not, and m_itemsInPlay must change together with those flags because
 * ordering relies on it.
 */
#include "script/objectives/ObjectiveScavengerHunt.h"

#include <cstdio>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "objects/DumpObjects.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "scene/CScene.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/objectives/ModePickups.h"
#include "script/objectives/SingleFlag.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// Item beads are drawn as the neutral side's.
constexpr int kItemBeadTeam = 1;
// The home point's bead on a carrier's compass: its id is the number of the multiplayer
// player's flag-lost sound.
constexpr uint32_t kHomePointBead = IMultiplayerPlayer::kFlagLostSound;

// Spawning and dropping on death both go through here, so a dropped item has the same dump type
// and pickup kind as a fresh one and can be picked up again.
CStaticObject* CreateItemAt(const CVector3& position) {
  using Hunt = ObjectiveScavengerHunt;
  return mode_pickups::LayOnGround(position, Hunt::kItemDumpType, Hunt::kItemPickup);
}

}  // namespace

const LeanStateMachine::Transition ObjectiveScavengerHunt::s_inactiveTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Ready, &Action_Initialize},
    {},
};

// Each entry leads back to Ready, so the mode keeps hearing these messages for the rest of the
// level.
const LeanStateMachine::Transition ObjectiveScavengerHunt::s_readyTransitions[] = {
    {kPlaneDropLanded, nullptr, &s_state_Ready, &Action_PlaneDropLanded},
    {ScriptMessage::kActivate, nullptr, &s_state_Ready, &Action_OnPlayerEnter},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Ready, &Action_OnPlayerExit},
    {},
};

const LeanStateMachine::State ObjectiveScavengerHunt::s_state_Inactive{"Inactive", nullptr, nullptr,
                                                                       s_inactiveTransitions};
const LeanStateMachine::State ObjectiveScavengerHunt::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void ObjectiveScavengerHunt::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &ObjectiveScavengerHuntConstructor, 1);
}

void ObjectiveScavengerHunt::ObjectiveScavengerHuntConstructor(BSObject* object, bool create) {
  CreateOrDeleteMode<ObjectiveScavengerHunt>(object, create, s_state_Inactive, kObjectiveType);
}

ObjectiveScavengerHunt::ObjectiveScavengerHunt(BSObject* object) : ZoneMode(object) {
  const FlexProp& property = GetProperty();
  const char* name = NameOf(object);
  const FlexPropList groups = property.GetList(kGroupField);
  // Only the first group counts. Without one m_group stays 0, which IsInGroup matches to no
  // trigger.
  if (groups.GetCount() > 0) {
    m_group = groups.Get(0);
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveScavengerHunt %s: no group; it has no items and no home point.\n",
                 name);
  }
  const float interval = property.GetFloat(kSpawnIntervalField);
  // Written as a test for the valid range so that a NaN also fails it and leaves the interval at
  // its default of 0. A valid 10 s becomes about 599.4 ticks.
  if (interval >= 0.0f && interval <= 3600.0f) {
    m_spawnInterval = interval * kTicksPerSecond;
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ObjectiveScavengerHunt %s: spawn interval %g s is outside 0 to 3600; taken as 0.\n", name,
                 static_cast<double>(interval));
  }
  const int32_t delivery = property.GetInt(kDeliveryTimeField);
  if (delivery >= 0 && delivery <= 3600) {
    m_deliveryTime = static_cast<float>(delivery) * kTicksPerSecond;
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ObjectiveScavengerHunt %s: delivery time %d s is outside 0 to 3600; taken as 0.\n", name,
                 static_cast<int>(delivery));
  }
  m_singleItemRule = property.GetInt(kSingleItemRuleField);
  m_itemsAllowed = property.GetInt(kItemsAllowedField);
  // The count can't usefully exceed the number of records. Both 0 and 16 are accepted, and 0 means
  // that no item is ordered; 17 or -1 becomes 1.
  if (m_itemsAllowed < 0 || m_itemsAllowed > kMaxItemSpawns) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveScavengerHunt %s: %d items allowed is outside 0 to %d; taken as 1.\n",
                 name, static_cast<int>(m_itemsAllowed), kMaxItemSpawns);
    m_itemsAllowed = 1;
  }
  SetScoreLimitFrom(kScoreLimitField);
}

// The id is the checksum of a text such as "ScavSpawn3", so it depends on the index alone. Marking
// and unmarking must use the same index to reach the same bead.
uint32_t ObjectiveScavengerHunt::ItemBead(int index) {
  char text[32];
  std::snprintf(text, sizeof text, "ScavSpawn%d", index);
  return ZQ::CRC32::CalcString(text);
}

// ---------------------------------------------------------------- level data

void ObjectiveScavengerHunt::AddItemSpawnPoint(const CVector3& position) {
  // The records are a fixed array, so this check keeps the write below inside it.
  if (m_itemCount == kMaxItemSpawns) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ObjectiveScavengerHunt %s: more than %d item spawn points; the rest are left out.\n",
                 NameOf(GetBSObject()), kMaxItemSpawns);
    return;
  }
  m_items[m_itemCount++] = ItemSpawnPosition{position, nullptr, false};
}

void ObjectiveScavengerHunt::Initialize() {
  SendToGroup(m_group, ScriptMessage::kShowNeutralFlag);
  // The records are rebuilt from the start, so a second run doesn't append the same spawn points
  // again.
  m_itemCount = 0;
  for (const TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    const TriggerObject* trigger = *it;
    if (!IsInGroup(trigger)) continue;
    CVector3 position(0.0f, 0.0f, 0.0f);
    trigger->GetPosition(position);
    // This test comes first, so a trigger that answers to both kinds becomes an item spot and not
    // the home point.
    if (trigger->IsFlagSpawnPoint()) {
      AddItemSpawnPoint(position);
    } else if (trigger->IsBasicTrigger()) {
      m_homePoint = position;
      m_hasHomePoint = true;
    }
  }
  if (m_itemCount == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveScavengerHunt %s: no item spawn point in its group; no items.\n",
                 NameOf(GetBSObject()));
  }
  if (!m_hasHomePoint) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveScavengerHunt %s: no home point in its group; nothing is delivered.\n",
                 NameOf(GetBSObject()));
  }
}

// ---------------------------------------------------------------- items

void ObjectiveScavengerHunt::SpawnItem(int index) {
  if (index < 0 || index >= m_itemCount) return;
  CreateItem(index);
}

void ObjectiveScavengerHunt::PlaneDropLanded() {
  if (!m_waitingForDrop) return;
  CreateItem(m_orderedItem);
  m_waitingForDrop = false;
  m_spawnTimer = 0.0f;
}

// The record must not be in play already, since the count goes up without a check. If the object
// can't be made, the record and the count stay as they were and the spot remains free for a later
// order.
void ObjectiveScavengerHunt::CreateItem(int index) {
  if (index < 0 || index >= m_itemCount) return;
  ItemSpawnPosition& item = m_items[index];
  CStaticObject* object = CreateItemAt(item.position);
  if (object == nullptr) return;
  item.inPlay = true;
  item.object = object;
  ++m_itemsInPlay;
  single_flag::MarkFlashingOnEveryCompass(ItemBead(index), kItemBeadTeam, item.position);
}

// Walks the records once from start, wrapping at the end. With 4 records, start 3, record 3 in
// play and record 0 delivered last, it rejects 3 and 0 and returns 1. When the only free record is
// the one delivered last, the result is -1.
int ObjectiveScavengerHunt::ChooseRegularItem(int start) const {
  if (m_itemCount <= 0) return -1;
  for (int step = 0; step < m_itemCount; ++step) {
    const int index = (start + step) % m_itemCount;
    if (!m_items[index].inPlay && index != m_lastDelivered) return index;
  }
  return -1;
}

// Doesn't look at inPlay, so it suits only the case where nothing is in play. With 3 records and 5
// drawn the index is 2; if 2 was delivered last, the result wraps to 0. A single record wraps to
// itself and is used again.
int ObjectiveScavengerHunt::ChooseSingleItem(int drawn) const {
  if (m_itemCount <= 0) return -1;
  const int index = drawn % m_itemCount;
  return index == m_lastDelivered ? (index + 1) % m_itemCount : index;
}

// The count is clamped to the array, and inPlay, when given, must hold at least that many entries.
// A null inPlay means that no record is in play.
void ObjectiveScavengerHunt::SetItemStateForTests(int count, int lastDelivered, const bool* inPlay) {
  m_itemCount = count < 0 ? 0 : (count > kMaxItemSpawns ? kMaxItemSpawns : count);
  m_itemsInPlay = 0;
  for (int i = 0; i < m_itemCount; ++i) {
    m_items[i] = ItemSpawnPosition{};
    m_items[i].inPlay = inPlay != nullptr && inPlay[i];
    if (m_items[i].inPlay) ++m_itemsInPlay;
  }
  m_lastDelivered = lastDelivered;
}

// Both marks are tested because a pickup sets both the flag state and the item index on the
// avatar.
bool ObjectiveScavengerHunt::CanPickupFlag(int32_t, IAvatarContext* avatar) {
  return avatar != nullptr && !avatar->CTFHasFlag() && !avatar->ScavengerHuntHasPickup();
}

void ObjectiveScavengerHunt::FlagPickedUp(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object,
                                          bool remove) {
  // Removal comes before the null checks, so it happens even without an avatar. After it the
  // object pointer is only compared with the records, not followed.
  if (remove) mode_pickups::RemoveTouched(object);
  if (avatar == nullptr || object == nullptr) return;
  for (int i = 0; i < m_itemCount; ++i) {
    ItemSpawnPosition& item = m_items[i];
    if (!item.inPlay || item.object != object) continue;
    MPUtilities::PlayGlobalSound(kPickedUpSound);
    // Only the object is forgotten. inPlay and the count stay set while the item is carried, so no
    // replacement is ordered for it.
    item.object = nullptr;
    avatar->SetScavengerHuntPickup(i);
    avatar->SetCTFFlagType(powerupType);
    avatar->SetCTFHasFlag(true);
    MPUtilities::UnmarkOnEveryCompass(ItemBead(i));
    const auto mark = kestrel::script::g_steps.markTeamOnCompass;
    // The carrier's own compass gets the home point, and only if there is one, a camera and the
    // script step.
    if (m_hasHomePoint && mark != nullptr && avatar->GetCamera() != nullptr) {
      mark(*avatar->GetCamera(), kHomePointBead, avatar->GetTeamEnum(), m_homePoint);
    }
    return;
  }
}

void ObjectiveScavengerHunt::PlayerWithFlagDied(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  // The index must be read before the next line resets it, or the dropped item could not be
  // matched to its record.
  const int index = avatar->GetScavengerHuntPickup();
  avatar->SetScavengerHuntPickup(-1);
  avatar->SetCTFHasFlag(false);
  const auto unmark = kestrel::script::g_steps.unmarkOnCompass;
  if (unmark != nullptr && avatar->GetCamera() != nullptr) unmark(*avatar->GetCamera(), kHomePointBead);
  // A carried index outside the records (none carried) drops nothing.
  if (index < 0 || index >= m_itemCount) return;
  const SceneNode* node = avatar->GetAvatarNode();
  ItemSpawnPosition& item = m_items[index];
  CStaticObject* object = node != nullptr ? CreateItemAt(node->GetPosition()) : nullptr;
  if (object == nullptr) {
    // The item could not be made: it leaves play, so another is ordered.
    item.inPlay = false;
    item.object = nullptr;
    if (m_itemsInPlay > 0) --m_itemsInPlay;
    return;
  }
  // The item keeps its record and was counted all along, so m_itemsInPlay isn't raised. The
  // record's own position is also left alone: after delivery, the next item made from it appears
  // at the original spot.
  item.inPlay = true;
  item.object = object;
  CMatrix ground(true);
  // The node can't be null here, because a null node leaves object null and has already returned.
  // The bead goes to the ground point, not to the height at which the player died.
  MPUtilities::RayCastToGround(node->GetPosition(), ground);
  single_flag::MarkFlashingOnEveryCompass(ItemBead(index), kItemBeadTeam, ground.GetPos());
}

// ---------------------------------------------------------------- the home point

void ObjectiveScavengerHunt::HomePointEntered(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  avatar->SetScavengerHuntInHomePoint(true);
  avatar->ResetHomePointTimer();
}

void ObjectiveScavengerHunt::HomePointExited(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  avatar->SetScavengerHuntInHomePoint(false);
  avatar->ResetHomePointTimer();
}

bool ObjectiveScavengerHunt::IsInGroup(const TriggerObject* trigger) const {
  return trigger != nullptr && m_group != 0 && trigger->IsInCategory(m_group);
}

// Triggers outside the mode's group send the same messages, and without this filter they would
// count as the home point.
void ObjectiveScavengerHunt::OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (IsInGroup(trigger)) HomePointEntered(avatar);
}

void ObjectiveScavengerHunt::OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (IsInGroup(trigger)) HomePointExited(avatar);
}

void ObjectiveScavengerHunt::Action_PlaneDropLanded(IContext& context, const IEvent&, const Transition&) {
  static_cast<ObjectiveScavengerHunt&>(context).PlaneDropLanded();
}

// ---------------------------------------------------------------- each frame

void ObjectiveScavengerHunt::Deliver(IAvatarContext& avatar) {
  avatar.ResetHomePointTimer();
  // The index is taken before the avatar is cleared. Freeing the record and lowering the count
  // lets BeginUpdate order a new item in the same frame, and m_lastDelivered steers that choice
  // away from this spot.
  const int index = avatar.GetScavengerHuntPickup();
  if (index >= 0 && index < m_itemCount) {
    m_items[index].object = nullptr;
    m_items[index].inPlay = false;
    m_lastDelivered = index;
    if (m_itemsInPlay > 0) --m_itemsInPlay;
  }
  avatar.SetScavengerHuntPickup(-1);
  avatar.SetCTFHasFlag(false);
  g_GameSettings.AddMPPlayerPoints(avatar.GetAvatarNode(), 1);
  MPUtilities::PlayGlobalSound(kDeliveredSound);
  const auto unmark = kestrel::script::g_steps.unmarkOnCompass;
  if (unmark != nullptr && avatar.GetCamera() != nullptr) unmark(*avatar.GetCamera(), kHomePointBead);
}

bool ObjectiveScavengerHunt::EndRoundWhenLimitReached() {
  const int32_t limit = GetScoreLimit();
  // A limit below 1 means that the round has no score limit.
  if (limit < 1) return false;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(i));
    // The first avatar in scene order at or above the limit decides, so that order settles a tie
    // within one frame.
    if (avatar == nullptr || single_flag::RoundPointsOf(*avatar) < limit) continue;
    if (g_GameSettings.IsMultiplayerTeamGame()) {
      MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(avatar->GetTeamEnum()), avatar->AsPlayer());
    } else {
      // Free for all, the side is passed as 0 and the player alone identifies the winner.
      MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(0), avatar->AsPlayer());
    }
    return true;
  }
  return false;
}

void ObjectiveScavengerHunt::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  // Once the round end has started, no timer runs, nothing is delivered and the limit can't
  // trigger a second end.
  if (MultiPlayerLevelEnder::IsAddedToSceneGraph()) return;
  m_spawnTimer += ticks;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    IAvatarContext* avatar = PlayerContextOf(CScene::g_scene.GetAvatar(i));
    if (avatar == nullptr || !avatar->ScavengerHuntHasPickup() || !avatar->GetScavengerHuntInHomePoint()) continue;
    // The time is compared before this frame's ticks are added. With 59.94 ticks required and 1
    // tick a frame, the timer reaches 60 on the 60th update and the item is delivered on the 61st;
    // a delivery time of 0 delivers on the first.
    if (avatar->GetHomePointTimer() >= m_deliveryTime) {
      Deliver(*avatar);
    } else {
      avatar->SetHomePointTimer(avatar->GetHomePointTimer() + ticks);
    }
  }
  // The single-item rule ignores the spawn interval: a delivery in the loop above leaves no item
  // in play, and the next one is ordered at once.
  if (m_singleItemRule == 1 && m_itemsAllowed == 1 && m_itemsInPlay == 0 && !m_waitingForDrop && m_itemCount > 0) {
    m_spawnTimer = 0.0f;
    SpawnItem(ChooseSingleItem(single_flag::PickIndex(m_itemCount)));
  }
  // The timer also runs while the allowed number is in play, so a place that opens after a long
  // wait is filled immediately. At most one item is ordered here each frame.
  if (m_itemsInPlay < m_itemsAllowed && !m_waitingForDrop && m_spawnTimer >= m_spawnInterval && m_itemCount > 0) {
    const int index = ChooseRegularItem(single_flag::PickIndex(m_itemCount));
    if (index >= 0) {
      SpawnItem(index);
      // Reset only when a record was chosen; after -1 the choice is tried again next frame.
      m_spawnTimer = 0.0f;
    }
  }
  EndRoundWhenLimitReached();
}
